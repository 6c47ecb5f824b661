#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** The undo history: the steps that can be redone, NOW, the older steps and OPENED; a click
    goes to that row, undoing or redoing as many steps as it takes. */
class HistoryPanel : public juce::Component,
                     public juce::ListBoxModel,
                     public juce::Timer
{
public:
    explicit HistoryPanel (juce::UndoManager& undoManager);
    ~HistoryPanel() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void timerCallback() override;

    /** A step's label: its stored name before the unit separator; "CHANGE" when that is empty. */
    static juce::String labelOf (const juce::String& name);

    /** Reads the step names again; repaints and shows NOW only when they changed. */
    void reload();

    std::function<void()> onClose;
    std::function<void (const juce::String&)> status;

    juce::UndoManager& undoManager;
    juce::ListBox list;
    juce::TextButton closeButton { "CLOSE" };
    juce::StringArray undoNames, redoNames;

private:
    /** The least scroll that shows the NOW row whole. */
    void showNow();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPanel)
};
} // namespace vesk::zanjara::ui
