#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk::dsp
{
/** A circular delay line; its memory is taken in prepare (message thread), never while playing. */
class DelayLine
{
public:
    void prepare (int maxDelaySamples)
    {
        buffer.assign ((size_t) std::max (4, maxDelaySamples + 4), 0.0f);
        write = 0;
    }

    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        write = 0;
    }

    int capacity() const noexcept { return (int) buffer.size() - 4; }

    // Audio thread.
    void push (float x) noexcept
    {
        buffer[(size_t) write] = x;
        if (++write == (int) buffer.size())
            write = 0;
    }

    /** The sample pushed `delay` samples ago (fractional, linear); at least one sample. */
    float read (float delay) const noexcept
    {
        delay = std::clamp (delay, 1.0f, (float) capacity());
        const auto whole = (int) delay;
        const auto frac = delay - (float) whole;
        const auto size = (int) buffer.size();
        auto i0 = write - whole;
        if (i0 < 0)
            i0 += size;
        auto i1 = i0 - 1;
        if (i1 < 0)
            i1 += size;
        return buffer[(size_t) i0] + frac * (buffer[(size_t) i1] - buffer[(size_t) i0]);
    }

private:
    std::vector<float> buffer;
    int write = 0;
};
} // namespace vesk::dsp
