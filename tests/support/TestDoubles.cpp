/*
 * Gives tests in-process products, a maker and MIDI ports, and keeps a record of what the engine
 * did with them. The maker looks up an entry of its list and builds a product, whose buses are
 * fixed at construction and whose processing is chosen by kind for each block. Sinks opened from
 * the port hub append to one log per port name, while injected messages travel the other way, to
 * the hub's handler. Call prepareToPlay before processBlock: it sets the rate that note pitch
 * depends on and reserves the MIDI buffers.
 */
#include "TestDoubles.h"
#include <cmath>

namespace vesk::test
{
std::atomic<int> TestProduct::alive { 0 };

// The stored value is normalised: gain, with a default of 1 over 0..2, starts at 0.5. The
// conversion uses range, so range must stay declared before value in the class.
TestParam::TestParam (juce::String i, float lo, float hi, float d)
    : id (std::move (i)), range (lo, hi), def (d), value (range.convertTo0to1 (d))
{
}

// Static and handed the info, because the base constructor needs the buses before the member info
// exists. The order of the inputs matters: the main pair becomes channels 0 and 1, the side chain
// 2 and 3.
juce::AudioProcessor::BusesProperties TestProduct::busesFor (const ProductInfo& info)
{
    BusesProperties buses;
    if (info.kind == "MIDI")
        return buses;
    if (info.kind == "SIDECHAIN")
        return buses.withInput ("Input", juce::AudioChannelSet::stereo(), true)
                    .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)
                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    if (info.kind == "EFFECT")
        buses = buses.withInput ("Input", juce::AudioChannelSet::stereo(), true);
    return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

TestProduct::TestProduct (const ProductInfo& i) : juce::AudioPluginInstance (busesFor (i)), info (i)
{
    auto add = [this] (const char* id, float lo, float hi, float def)
    {
        auto p = std::make_unique<TestParam> (id, lo, hi, def);
        // The processor takes ownership of the parameter, so the plain pointer is taken before the
        // move and stays good as long as the product lives.
        auto* raw = p.get();
        addHostedParameter (std::move (p));
        return raw;
    };
    gain = add ("gain", 0.0f, 2.0f, 1.0f);
    shift = add ("shift", -12.0f, 12.0f, 0.0f);
    tone = add ("tone", 0.0f, 1.0f, 0.5f);
    ++alive;
}

TestProduct::~TestProduct() { --alive; }

void TestProduct::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = info.name;
    d.descriptiveName = info.name;
    d.pluginFormatName = info.format;
    d.manufacturerName = "Quarnwick";
    d.fileOrIdentifier = info.identifier;
    d.isInstrument = info.kind == "INSTRUMENT";
    d.category = info.kind == "INSTRUMENT" ? "Instrument" : info.kind == "MIDI" ? "Fx|Tools" : "Fx";
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
}

void TestProduct::prepareToPlay (double r, int block)
{
    rate = r;
    preparedRate = r;
    preparedBlock = block;
    // Reserved here so that ordinary blocks of MIDI need no allocation on the audio thread.
    lastMidiIn.ensureSize (4096);
    scratch.ensureSize (4096);
}

// Audio thread.
void TestProduct::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    ++processCalls;
    lastMidiIn.clear();
    // A length of -1 copies the events to the end of the buffer. The copy must come first, since
    // the branches below rewrite or clear midi.
    lastMidiIn.addEvents (midi, 0, -1, 0);
    const int n = buffer.getNumSamples();

    if (info.kind == "MIDI")
    {
        const int by = (int) std::lround (shift->get());
        // The shifted events go to a second buffer, as midi cannot be changed while it is
        // iterated. The shift is rounded to whole semitones and the result clamped: note 125
        // shifted by 5 becomes 127.
        scratch.clear();
        for (const auto meta : midi)
        {
            auto m = meta.getMessage();
            if (m.isNoteOnOrOff())
                m.setNoteNumber (juce::jlimit (0, 127, m.getNoteNumber() + by));
            scratch.addEvent (m, meta.samplePosition);
        }
        midi.swapWith (scratch);
        return;
    }

    if (info.kind == "INSTRUMENT")
    {
        // The block's messages are all applied before any sound is rendered, so a note-on at
        // sample 300 sounds from sample 0 of its block. A note-on with velocity 0 counts as a
        // note-off, and channels are not told apart.
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            if (m.isNoteOn())
                held[m.getNoteNumber()] = true;
            else if (m.isNoteOff())
                held[m.getNoteNumber()] = false;
            else if (m.isAllNotesOff())
                std::fill (std::begin (held), std::end (held), false);
        }
        buffer.clear();
        for (int note = 0; note < 128; ++note)
        {
            if (! held[note])
                continue;
            // The phase step per sample: note 69 is 440 Hz, about 0.0576 radians at 48000. The
            // phase carries over between blocks, which keeps the sine continuous across their
            // edges.
            const double inc = juce::MathConstants<double>::twoPi * juce::MidiMessage::getMidiNoteInHertz (note) / rate;
            for (int i = 0; i < n; ++i)
            {
                const float s = 0.25f * (float) std::sin (phase[note]);
                phase[note] += inc;
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    buffer.addSample (c, i, s);
            }
        }
        buffer.applyGain (gain->get());
        midi.clear();
        return;
    }

    if (info.kind == "SIDECHAIN" && buffer.getNumChannels() >= 4)
    {
        buffer.addFrom (0, 0, buffer, 2, 0, n);
        buffer.addFrom (1, 0, buffer, 3, 0, n);
    }
    // Only the first two channels, the main pair, get the gain.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.applyGain (c, 0, n, gain->get());
    midi.clear();
}

void TestProduct::getStateInformation (juce::MemoryBlock& block)
{
    juce::MemoryOutputStream out (block, false);
    // Plain values are written, not normalised ones: a default gain is stored as 1.0.
    // setStateInformation must read in this same order.
    out.writeFloat (gain->get());
    out.writeFloat (shift->get());
    out.writeFloat (tone->get());
    out.writeString (stateText);
}

void TestProduct::setStateInformation (const void* data, int size)
{
    juce::MemoryInputStream in (data, (size_t) juce::jmax (0, size), false);
    // Three floats take 12 bytes. A shorter state is ignored whole, leaving parameters and text as
    // they were.
    if (size < 12)
        return;
    gain->set (in.readFloat());
    shift->set (in.readFloat());
    tone->set (in.readFloat());
    stateText = in.readString();
}

ProductInfo TestMaker::info (const juce::String& name, const juce::String& kind, const juce::String& format)
{
    ProductInfo p;
    p.name = name;
    p.format = format;
    // The format is part of the identifier, so one name in two formats makes two distinct
    // products.
    p.identifier = format + "-" + name;
    p.kind = kind == "SIDECHAIN" ? "EFFECT" : kind;
    p.takesMidi = p.kind != "EFFECT";
    p.midiTool = p.kind == "MIDI";
    p.ins = kind == "SIDECHAIN" ? 4 : kind == "EFFECT" ? 2 : 0;
    p.outs = kind == "MIDI" ? 0 : 2;
    return p;
}

TestMaker::TestMaker()
{
    list = { info ("VESK BELL", "INSTRUMENT"), info ("VESK DRONE", "INSTRUMENT"), info ("VESK GAIN", "EFFECT"),
             info ("VESK KEEPER", "SIDECHAIN"), info ("VESK SHIFTER", "MIDI") };
}

std::unique_ptr<juce::AudioPluginInstance> TestMaker::make (const ProductInfo& wanted, double rate, int block, juce::String& error)
{
    // Checked on each call, so a test can make a product fail, or work again, by changing the list
    // midway.
    if (failing.contains (wanted.name))
    {
        error = "NOT ON THIS COMPUTER";
        return nullptr;
    }
    for (const auto& p : list)
        if (p.identifier == wanted.identifier)
        {
            auto kind = p.kind;
            // The list keeps a side chain product's kind as EFFECT, so its four inputs are what
            // tells the constructor to add the second input bus.
            if (p.ins == 4)
                kind = "SIDECHAIN";
            auto copy = p;
            copy.kind = kind;
            auto product = std::make_unique<TestProduct> (copy);
            product->info.kind = p.kind;
            product->setRateAndBufferSizeDetails (rate, block);
            ++makes;
            made.push_back (product.get());
            return product;
        }
    error = "NOT ON THIS COMPUTER";
    return nullptr;
}

bool TestMaker::find (const juce::String& name, const juce::String& format, ProductInfo& out) const
{
    // Remembers the first product of that name in another format, used only when no exact match
    // turns up. With the default list, VESK GAIN asked for in any format gives the VST3 entry.
    // When the name is unknown, out is left untouched.
    const ProductInfo* any = nullptr;
    for (const auto& p : list)
        if (p.name == name)
        {
            if (format.isEmpty() || p.format == format)
            {
                out = p;
                return true;
            }
            if (any == nullptr)
                any = &p;
        }
    if (any != nullptr)
        out = *any;
    return any != nullptr;
}

void RecordingSink::send (const juce::MidiBuffer& midi, double rate, double delayMs)
{
    sent->push_back ({ midi, rate, delayMs });
}

std::vector<juce::MidiMessage> RecordingSink::messages() const
{
    std::vector<juce::MidiMessage> all;
    // Each message's time is its sample position within its own block, so times start over from
    // block to block.
    for (const auto& s : *sent)
        for (const auto meta : s.midi)
            all.push_back (meta.getMessage());
    return all;
}

TestPortHub::TestPortHub (juce::StringArray i, juce::StringArray o) : ins (std::move (i)), outs (std::move (o)) {}

std::unique_ptr<Outlet::Sink> TestPortHub::openOutput (const juce::String& name)
{
    if (! outs.contains (name))
        return nullptr;
    ++opened;
    // A port opened again gets the same log, so its new sink appends to what earlier ones
    // recorded.
    return std::make_unique<RecordingSink> (sentTo (name));
}

std::shared_ptr<std::vector<RecordingSink::Sent>> TestPortHub::sentTo (const juce::String& port)
{
    // Creates the log on first request, so a test may take it before the engine opens the port.
    auto& log = logs[port];
    if (log == nullptr)
        log = std::make_shared<std::vector<RecordingSink::Sent>>();
    return log;
}

bool TestPortHub::inject (const juce::String& port, const juce::MidiMessage& message)
{
    if (! listening.contains (port) || ! onMessage)
        return false;
    onMessage (port, stamped (message));
    return true;
}

juce::MidiMessage stamped (juce::MidiMessage message)
{
    // The counter is in milliseconds: 1500 becomes a stamp of 1.5 seconds.
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}
} // namespace vesk::test
