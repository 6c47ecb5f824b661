#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vesk::products
{
/** The buses of a stereo effect: stereo or mono in and out, the same on both sides. */
inline bool stereoEffectLayout (const juce::AudioProcessor::BusesLayout& layouts)
{
    const auto& in = layouts.getMainInputChannelSet();
    const auto& out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

inline juce::String decibels (float db) { return juce::String (db, 1) + " dB"; }
inline juce::String milliseconds (float s) { return juce::String (juce::roundToInt (s * 1000.0f)) + " ms"; }
} // namespace vesk::products
