#include "SceneBar.h"

namespace vesk::zanjara::ui
{
SceneBar::SceneBar (Engine& e, std::function<void (const juce::String&)> s) : engine (e), status (std::move (s)) {}

SceneBar::~SceneBar() = default;

void SceneBar::rebuild() {}
} // namespace vesk::zanjara::ui
