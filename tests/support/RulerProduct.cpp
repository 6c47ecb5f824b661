/*
 * Computes each sample from its transport position alone, so the output does not depend on how the
 * transport was cut into blocks or on what played before. The product reads the play head once per
 * block and counts on from there. The maker adds two such products to the base list, builds them
 * itself and hands other requests to TestMaker.
 */
#include "RulerProduct.h"
#include <cstring>
#include <limits>

namespace vesk::test
{
float rulerValue (int64_t p) noexcept
{
    // From p = 0 up, the value runs from 1/4096 to 2048/4096 = 0.5 at p = 2047, then wraps at
    // 2048. The added 1 keeps it off zero, so no ruler sample looks like silence.
    return (float) ((p % 2048) + 1) / 4096.0f;
}

RulerProduct::RulerProduct (const ProductInfo& i, int every)
    : juce::AudioPluginInstance (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      info (i),
      nanEvery (every)
{
}

void RulerProduct::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = info.name;
    d.descriptiveName = info.name;
    d.pluginFormatName = info.format;
    d.manufacturerName = "Quarnwick";
    d.fileOrIdentifier = info.identifier;
    d.isInstrument = true;
    d.category = "Instrument";
    d.numInputChannels = 0;
    d.numOutputChannels = 2;
}

// Audio thread.
void RulerProduct::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    int64_t at = 0;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            at = position->getTimeInSamples().orFallback (0);

    const int channels = buffer.getNumChannels();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const int64_t p = at + i;
        float v = rulerValue (p);
        if (nanEvery > 0 && p % nanEvery == 0)
        {
            // With nanEvery at 250, p = 0 gives the NaN, 250 plus infinity, 500 minus infinity and
            // 750 the NaN again.
            const auto kind = (p / nanEvery) % 3;
            const uint32_t bits = 0x7fc00007u;
            if (kind == 0)
                std::memcpy (&v, &bits, sizeof (v));
            else
                v = (kind == 1 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
        }
        if (channels > 0)
            buffer.setSample (0, i, v);
        if (channels > 1)
            buffer.setSample (1, i, -v);
    }
}

RulerMaker::RulerMaker()
{
    for (const char* name : { "VESK RULER", "VESK NAN RULER" })
    {
        auto p = info (name, "INSTRUMENT");
        // The base info sets takesMidi for an instrument, but this product's acceptsMidi returns
        // false, so the entry must agree.
        p.takesMidi = false;
        list.push_back (p);
    }
}

std::unique_ptr<juce::AudioPluginInstance> RulerMaker::make (const ProductInfo& wanted, double rate, int block, juce::String& error)
{
    if (wanted.name == "VESK RULER" || wanted.name == "VESK NAN RULER")
    {
        auto product = std::make_unique<RulerProduct> (wanted, wanted.name == "VESK NAN RULER" ? 250 : 0);
        product->setRateAndBufferSizeDetails (rate, block);
        ++makes;
        return product;
    }
    return TestMaker::make (wanted, rate, block, error);
}
} // namespace vesk::test
