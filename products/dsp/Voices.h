/*
 * Hands out voices from a fixed array without allocating. Voice must offer note, age, active() and
 * releasing(); forNoteOn sets only the age, so the caller stores the note and starts the voice.
 */
#pragma once

#include <array>
#include <cstdint>

namespace vesk::dsp
{
/** Which voice of a fixed pool a note gets: a free one, else the oldest (released first). */
template <typename Voice, int N>
struct VoicePool
{
    std::array<Voice, N> voices {};
    uint32_t clock = 0;

    Voice& forNoteOn (int note) noexcept
    {
        Voice* best = nullptr;
        // A note already sounding gets its own voice back, so it does not take up a second one.
        for (auto& v : voices)
            if (v.note == note && v.active())
                best = &v;
        if (best == nullptr)
            for (auto& v : voices)
                if (! v.active())
                {
                    best = &v;
                    break;
                }
        if (best == nullptr)
        {
            best = &voices[0];
            // A releasing voice beats a held one whatever their ages; between equals the lower
            // age, the earlier start, wins.
            for (auto& v : voices)
                if ((v.releasing() && ! best->releasing()) || (v.releasing() == best->releasing() && v.age < best->age))
                    best = &v;
        }
        best->age = ++clock;
        return *best;
    }

    template <typename Fn>
    void forNote (int note, Fn&& fn) noexcept
    {
        for (auto& v : voices)
            if (v.note == note && v.active() && ! v.releasing())
                fn (v);
    }
};
} // namespace vesk::dsp
