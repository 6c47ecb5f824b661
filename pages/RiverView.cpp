#include "RiverView.h"

namespace vesk::zanjara::ui
{
RiverView::RiverView (Engine& e, juce::AudioDeviceManager* d, std::function<void (const juce::String&)> s, std::function<void()> r)
    : engine (e), deviceManager (d), status (std::move (s)), rescan (std::move (r)) {}

RiverView::~RiverView() = default;

void RiverView::rebuild() {}
} // namespace vesk::zanjara::ui
