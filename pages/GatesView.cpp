#include "GatesView.h"

namespace vesk::zanjara::ui
{
GatesView::GatesView (Engine& e, std::function<void (const juce::String&)> s) : engine (e), status (std::move (s)) {}

GatesView::~GatesView() = default;

void GatesView::rebuild() {}
} // namespace vesk::zanjara::ui
