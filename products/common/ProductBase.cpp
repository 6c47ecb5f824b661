/*
 * Registers a product's parameters, saves and restores them by ID, opens its editor and reads the
 * host's transport. addLevel and addChoice give each parameter to the AudioProcessor, which owns
 * it, and keep a bare pointer in params. Saving and restoring both walk that list, so a parameter
 * added by another route would be missing from the state.
 */
#include "common/ProductBase.h"
#include "common/SliderEditor.h"

namespace vesk::products
{
namespace
{
// "VSK1": a state of the stand-ins' first form.
constexpr int kStateMagic = 0x314b5356;
} // namespace

ProductBase::ProductBase (const BusesProperties& buses, Traits t)
    : AudioProcessor (buses), traits (std::move (t))
{
}

ProductBase::~ProductBase() = default;

juce::AudioParameterFloat& ProductBase::addLevel (const juce::String& id, const juce::String& name, float defaultValue,
                                                  std::function<juce::String (float)> text)
{
    auto toText = [text] (float v, int) { return text (v); };
    auto p = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                          juce::NormalisableRange<float> (0.0f, 1.0f), defaultValue,
                                                          juce::AudioParameterFloatAttributes().withStringFromValueFunction (toText));
    auto& ref = *p;
    // The pointer is noted before release() hands ownership over; the returned reference stays
    // valid as long as the processor keeps the parameter.
    params.push_back (p.get());
    addParameter (p.release());
    return ref;
}

juce::AudioParameterChoice& ProductBase::addChoice (const juce::String& id, const juce::String& name,
                                                    const juce::StringArray& choices, int defaultIndex)
{
    auto p = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
    auto& ref = *p;
    params.push_back (p.get());
    addParameter (p.release());
    return ref;
}

juce::String ProductBase::percent (float v)
{
    return juce::String (juce::roundToInt (v * 100.0f)) + " %";
}

juce::AudioProcessorEditor* ProductBase::createEditor()
{
    if (traits.editor == EditorKind::none)
        return nullptr;
    return new SliderEditor (*this, traits.editor == EditorKind::resizable, traits.editorWidth, traits.editorHeight);
}

void ProductBase::getStateInformation (juce::MemoryBlock& dest)
{
    // Normalised values: each parameter takes them back unchanged, so a state round-trips exactly.
    juce::MemoryOutputStream out (dest, false);
    out.writeInt (kStateMagic);
    out.writeInt ((int) params.size());
    for (auto* p : params)
    {
        out.writeString (p->getParameterID());
        out.writeFloat (p->getValue());
    }
}

void ProductBase::setStateInformation (const void* data, int sizeInBytes)
{
    // Eight bytes are the two integers of the header, the mark and the count; anything shorter
    // leaves the parameters as they are.
    if (data == nullptr || sizeInBytes < 8)
        return;
    juce::MemoryInputStream in (data, (size_t) sizeInBytes, false);
    if (in.readInt() != kStateMagic)
        return;
    const auto count = in.readInt();
    // The stored count is not relied on alone: the loop also ends when the data runs out.
    for (int i = 0; i < count && ! in.isExhausted(); ++i)
    {
        const auto id = in.readString();
        if (in.getNumBytesRemaining() < 4)
            break;
        auto value = in.readFloat();
        // The ID and value are already consumed here, so skipping a NaN or infinity leaves the
        // stream at the next entry. Clamping alone would not catch a NaN.
        if (! std::isfinite (value))
            continue;
        value = juce::jlimit (0.0f, 1.0f, value);
        // Matching by ID makes the stored order irrelevant: an unknown ID changes nothing, and a
        // parameter absent from the state keeps its present value.
        for (auto* p : params)
            if (p->getParameterID() == id)
                p->setValueNotifyingHost (value);
    }
}

ProductBase::Beat ProductBase::beat() const noexcept
{
    // Whatever the host leaves out keeps its default: stopped, no position, 120 bpm.
    Beat b;
    if (auto* head = getPlayHead())
        if (auto pos = head->getPosition())
        {
            b.playing = pos->getIsPlaying();
            if (auto bpm = pos->getBpm(); bpm.hasValue() && *bpm > 0.0)
                b.bpm = juce::jlimit (20.0, 999.0, *bpm);
            if (auto ppq = pos->getPpqPosition())
            {
                b.hasPpq = true;
                b.ppq = *ppq;
            }
        }
    return b;
}
} // namespace vesk::products
