#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace vesk::zanjara
{
/** One installed product. */
struct ProductInfo
{
    juce::String name;        // as the plug-in's description gives it, e.g. "VESK NIMRA"
    juce::String format;      // "VST3" or "AudioUnit"
    juce::String identifier;  // the description's createIdentifierString()
    juce::String kind;        // "INSTRUMENT", "EFFECT" or "MIDI"
    bool takesMidi = false;
    bool midiTool = false;
    int ins = 0;
    int outs = 0;
};

/** Where the engine's products come from. */
class Maker
{
public:
    virtual ~Maker() = default;
    virtual std::vector<ProductInfo> products() const = 0;
    virtual std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo& info, double sampleRate,
                                                             int blockSize, juce::String& error) = 0;
    virtual bool find (const juce::String& name, const juce::String& format, ProductInfo& out) const = 0;
};
} // namespace vesk::zanjara
