#pragma once

#include <cstdint>

namespace vesk::dsp
{
/** White noise from a fixed seed, so that a product renders the same every time. */
struct Noise
{
    explicit Noise (uint32_t seedIn = 0x9e3779b9u) noexcept : seed (seedIn), state (seedIn) {}

    void reset() noexcept { state = seed; }

    // Audio thread.
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (int32_t) state * (1.0f / 2147483648.0f);
    }

    uint32_t seed, state;
};
} // namespace vesk::dsp
