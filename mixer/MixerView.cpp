#include "MixerView.h"

namespace vesk::zanjara::ui
{
MixerView::MixerView (Engine& e, std::function<void (const juce::String&)> s, std::function<void (const juce::String&)> o) : engine (e), status (std::move (s)), openProduct (std::move (o)) {}

MixerView::~MixerView() = default;

void MixerView::rebuild() {}
} // namespace vesk::zanjara::ui
