#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace vesk::zanjara::ui
{
/** The HISTORY panel: the undo steps as a list, the current one marked NOW. */
class HistoryPanel : public juce::Component
{
public:
    explicit HistoryPanel (juce::UndoManager& undoManager);
    ~HistoryPanel() override;

    std::function<void()> onClose;
    std::function<void (const juce::String&)> status;
    juce::UndoManager& undoManager;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryPanel)
};
} // namespace vesk::zanjara::ui
