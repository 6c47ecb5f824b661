#include "Engine.h"

namespace vesk::zanjara
{
// Audio thread.
void Engine::takeWindowForBlock (int) noexcept
{
    takeWindow = TakeWindow();
}

// Audio thread.
void Engine::masterTakeTap (const juce::AudioBuffer<float>&) noexcept {}

void Engine::finishTake() {}
} // namespace vesk::zanjara
