#pragma once

#include <cmath>
#include <cstdint>

namespace vesk::dsp
{
/** Where the steps of a running play head fall inside one block.
    A step that lies exactly on a block boundary belongs to the later block, so two
    consecutive blocks never both play it nor both miss it. */
struct Steps
{
    double ppqStart = 0, samplesPerQuarter = 0;
    int64_t first = 0, last = -1;

    /** ppq: the block's first sample; bpm and rate give its length; stepsPerQuarter 4 = sixteenths. */
    Steps (double ppq, double bpm, double sampleRate, int numSamples, int stepsPerQuarter) noexcept
        : ppqStart (ppq)
    {
        if (bpm <= 0.0 || sampleRate <= 0.0 || numSamples <= 0 || stepsPerQuarter <= 0)
            return;
        samplesPerQuarter = sampleRate * 60.0 / bpm;
        const auto ppqEnd = ppq + numSamples / samplesPerQuarter;
        constexpr double eps = 1.0e-6;
        first = (int64_t) std::ceil (ppq * stepsPerQuarter - eps);
        last = (int64_t) std::ceil (ppqEnd * stepsPerQuarter - eps) - 1;
        perQuarter = stepsPerQuarter;
        length = numSamples;
    }

    bool empty() const noexcept { return last < first; }

    /** The sample offset of step n within the block, clamped into it. */
    int offsetOf (int64_t n) const noexcept
    {
        const auto offset = (int) std::floor (((double) n / perQuarter - ppqStart) * samplesPerQuarter + 0.5);
        return offset < 0 ? 0 : (offset >= length ? length - 1 : offset);
    }

    int perQuarter = 4, length = 0;
};
} // namespace vesk::dsp
