#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::zanjara::ui
{
/** THE MIXER: a strip per field that makes sound (returns last), the master strip and the macro row. */
class MixerView : public juce::Component,
                  public juce::Timer,
                  public juce::ValueTree::Listener
{
public:
    class Strip;
    class MasterStrip;
    class MacroRow;

    MixerView (Engine& engine, std::function<void (const juce::String&)> status,
               std::function<void (const juce::String&)> openProduct);
    ~MixerView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    /** Throws the strips away and builds them again from the rig. */
    void rebuild();

    /** What + RETURN offers: the installed effects, filled into the menu from id 1. */
    juce::PopupMenu returnMenu (std::vector<ProductInfo>& list) const;
    /** Adds list[chosen - 1] as a return, in one undo step; other ids do nothing. */
    void returnChosen (int chosen, const std::vector<ProductInfo>& list);

    Engine& engine;
    std::function<void (const juce::String&)> say;
    std::function<void (const juce::String&)> openWindow;
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<Strip>> strips;
    std::unique_ptr<MasterStrip> master;
    std::unique_ptr<MacroRow> macros;
    juce::TextButton addReturn;
    bool dirty = false;

    static constexpr int kHeader = 66, kStripWidth = 104, kStripStep = 108, kReturnGap = 16;
    static constexpr int kMasterWidth = 124, kMasterGap = 10, kScrollBar = 10;

private:
    void showReturnMenu();
    /** A control of a strip is held with the mouse: a rebuild now would delete it under the pointer. */
    bool stripHeld() const;
    void refreshFieldOf (const juce::String& uid);
    void refreshSendOf (const juce::ValueTree& gate);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerView)
};
} // namespace vesk::zanjara::ui
