#include "DitchView.h"

namespace vesk::zanjara::ui
{
DitchView::DitchView (Engine& e, std::function<void (const juce::String&)> s, std::function<void (const juce::String&)> o) : engine (e), status (std::move (s)), openProduct (std::move (o)) {}

DitchView::~DitchView() = default;

void DitchView::rebuild() {}
} // namespace vesk::zanjara::ui
