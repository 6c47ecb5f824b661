#pragma once

namespace vesk::zanjara
{
/** A gain that moves towards its target by a fixed step per sample, never passing it. */
struct Ramp
{
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;

    /** One sample's step: 20 ms for a full 0..1 swing; 50 at a rate of 1 or less. */
    static float stepFor (double rate) noexcept { return rate > 1.0 ? (float) (1.0 / (0.02 * rate)) : 50.0f; }

    void settle (float value) noexcept { current = target = value; }

    float next() noexcept
    {
        if (target > current)
            current = current + step < target ? current + step : target;
        else if (current > target)
            current = current - step > target ? current - step : target;
        return current;
    }
};
} // namespace vesk::zanjara
