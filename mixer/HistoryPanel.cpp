#include "HistoryPanel.h"

namespace vesk::zanjara::ui
{
HistoryPanel::HistoryPanel (juce::UndoManager& u) : undoManager (u) {}

HistoryPanel::~HistoryPanel() = default;
} // namespace vesk::zanjara::ui
