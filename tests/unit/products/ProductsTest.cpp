/*
 * Hosts the built VST3 products through JUCE and checks what they report and what they render.
 * Tests go through a shared fixture: a bundle is scanned for its description, an instance is
 * created from that and prepared, and then blocks are rendered with optional input, MIDI and a
 * moving play head. The table of expected products drives the checks that concern the whole set,
 * while sound, timing and state have tests of their own. An instance keeps its state between
 * renders, so the order of renders within a test matters. The last tests open editors and scan a
 * bundle that aborts, the latter in a child process.
 */
#include "support/Gui.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <cmath>
#include <memory>
#include <vector>

// The stand-in products, loaded as a host loads them: VST3 bundles from the build's folder.
namespace
{
const juce::File productsDir { VESK_PRODUCTS_DIR };
// Sample positions in the tests follow from this rate and the block size: a quarter note at 120
// BPM lasts 48000 * 60 / 120 = 24000 samples, a little under 47 blocks of 512.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** What each product must tell a host about itself, and the kind that follows from it. */
struct Expected
{
    const char* name;
    const char* category;
    bool instrument;
    // Totals over all buses, not the main bus alone. A stereo effect with a stereo side chain
    // therefore has 4 ins, and a product that only makes MIDI has 0 and 0.
    int ins, outs;
    const char* kind;
    bool hasEditor;
};

const std::vector<Expected>& expectedProducts()
{
    static const std::vector<Expected> table {
        { "VESK TORVEL", "Instrument|Drum", true, 0, 2, "INSTRUMENT", true },
        { "VESK PLEXA", "Instrument|Synth", true, 0, 2, "INSTRUMENT", true },
        { "VESK MERKAL", "Instrument|Synth", true, 0, 2, "INSTRUMENT", false },
        { "VESK ILVEN", "Generator", false, 0, 0, "MIDI", true },
        { "VESK NIMRA", "Fx|Reverb", false, 2, 2, "EFFECT", true },
        { "VESK QUEBRIL", "Fx|Dynamics", false, 4, 2, "EFFECT", true },
        { "VESK SUMBRA", "Fx|Delay", false, 2, 2, "EFFECT", true },
        { "VESK ROTHEN", "Fx|Distortion", false, 2, 2, "EFFECT", false },
    };
    return table;
}

// The catalog's reading of a description: the first rule that matches decides.
juce::String kindOf (const juce::PluginDescription& d)
{
    // The order matters because the rules overlap. "Fx|Reverb" is settled by its prefix before
    // channels are looked at, and "Generator" must be caught before the instrument rule in case
    // such a product also calls itself an instrument. The channel counts decide only when neither
    // the category nor the instrument flag has: no outputs gives MIDI, 2 in and 2 out gives
    // EFFECT, 0 in and 2 out gives INSTRUMENT.
    const auto& c = d.category;
    if (c.startsWith ("Fx") || c == "Effect")
        return "EFFECT";
    if (c == "MidiEffects" || c.contains ("Generator"))
        return "MIDI";
    if (d.isInstrument || c.contains ("Instrument") || c == "Synth")
        return "INSTRUMENT";
    if (d.numOutputChannels == 0)
        return "MIDI";
    return d.numInputChannels > 0 ? "EFFECT" : "INSTRUMENT";
}

/** A transport that runs (or stands) at a tempo and moves on by each block it is told of. */
struct TestHead : juce::AudioPlayHead
{
    bool playing = true;
    double bpm = 120.0, ppq = 0.0;
    int64_t samples = 0;

    // Answers with a position even when stopped, so a product has to look at the playing flag and
    // not at whether a position exists. No bar start is set; a product that needs one must work it
    // out from the quarter-note position and the 4/4 signature.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setIsPlaying (playing);
        p.setBpm (bpm);
        p.setPpqPosition (ppq);
        p.setTimeInSamples (samples);
        p.setTimeInSeconds ((double) samples / kRate);
        p.setTimeSignature (TimeSignature { 4, 4 });
        return p;
    }

    // The sample count grows even while stopped, but the musical position only while playing. At
    // 120 BPM a block of 512 adds 512 / 24000, about 0.0213 quarter notes.
    void advance (int n)
    {
        samples += n;
        if (playing)
            ppq += n / (kRate * 60.0 / bpm);
    }
};

class StandInProducts : public ::testing::Test
{
protected:
    // One format object, built on first use, serves both scanning and creating in all tests of the
    // process.
    static juce::VST3PluginFormat& format()
    {
        static juce::VST3PluginFormat f;
        return f;
    }

    static juce::File bundle (const juce::String& name) { return productsDir.getChildFile (name + ".vst3"); }

    // A failed scan is recorded but doesn't stop the test: an empty description comes back, so
    // found[0] is never read from an empty list. More than one type is also a failure, though the
    // first is still returned.
    static juce::PluginDescription describe (const juce::String& name)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format().findAllTypesForFile (found, bundle (name).getFullPathName());
        EXPECT_EQ (found.size(), 1) << name;
        return found.isEmpty() ? juce::PluginDescription() : *found[0];
    }

    // Can return null after recording the error, so callers assert on the result before using it.
    // The instance is handed over prepared, with all its buses on.
    static std::unique_ptr<juce::AudioPluginInstance> make (const juce::String& name)
    {
        juce::String error;
        auto instance = format().createInstanceFromDescription (describe (name), kRate, kBlock, error);
        EXPECT_NE (instance, nullptr) << name << ": " << error;
        if (instance != nullptr)
        {
            // Buses are enabled before preparing because the layout must be settled by then. A
            // side chain left off would be missing from the channel totals that size the blocks.
            instance->enableAllBuses();
            instance->setRateAndBufferSizeDetails (kRate, kBlock);
            instance->prepareToPlay (kRate, kBlock);
        }
        return instance;
    }

    static int channelsOf (juce::AudioPluginInstance& p)
    {
        // JUCE processes in place, so one buffer must hold whichever is larger, inputs or outputs:
        // 4 in and 2 out needs 4 channels. A product with neither still gets a buffer of 1
        // channel.
        return std::max (1, std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()));
    }

    /** Renders blocks, feeding `input` (may be empty) and the MIDI of each block from `midiFor`. */
    template <typename MidiFn>
    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& p, int blocks, TestHead* head,
                                            const juce::AudioBuffer<float>* input, MidiFn&& midiFor,
                                            std::vector<juce::MidiMessage>* midiOut = nullptr)
    {
        const auto channels = channelsOf (p);
        // At least two channels, so callers can read left and right of any product. Channels the
        // product doesn't have stay at the zeros written here.
        juce::AudioBuffer<float> out (std::max (2, p.getTotalNumOutputChannels()), blocks * kBlock);
        out.clear();
        juce::AudioBuffer<float> block (channels, kBlock);
        juce::MidiBuffer midi;
        p.setPlayHead (head);
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            // Input must hold at least blocks * kBlock samples, as no length is checked here. The
            // copy is limited by the block's channels and not by the product's inputs: stereo
            // input leaves a side chain silent, and an instrument's block also starts out holding
            // the input.
            if (input != nullptr)
                for (int c = 0; c < std::min (channels, input->getNumChannels()); ++c)
                    block.copyFrom (c, 0, *input, c, b * kBlock, kBlock);
            // The same buffer carries MIDI in and out. Without this clear, what a product wrote in
            // one block would be fed back to it in the next.
            midi.clear();
            midiFor (b, midi);
            p.processBlock (block, midi);
            for (int c = 0; c < std::min (out.getNumChannels(), p.getTotalNumOutputChannels()); ++c)
                out.copyFrom (c, b * kBlock, block, c, 0, kBlock);
            if (midiOut != nullptr)
                for (const auto m : midi)
                {
                    auto msg = m.getMessage();
                    // Event positions count from the start of their block; the stamp makes them
                    // count from the start of the render. Position 7 in block 3 becomes 3 * 512 +
                    // 7 = 1543.
                    msg.setTimeStamp (b * kBlock + m.samplePosition);
                    midiOut->push_back (msg);
                }
            // Moved on only after processing, so the product sees the position of the block's
            // first sample and the first block starts exactly where the caller set the head.
            if (head != nullptr)
                head->advance (kBlock);
        }
        // The head usually lives on the caller's stack while the instance may be used again, so
        // the pointer must not outlast this call.
        p.setPlayHead (nullptr);
        return out;
    }

    static juce::AudioBuffer<float> render (juce::AudioPluginInstance& p, int blocks, TestHead* head = nullptr,
                                            const juce::AudioBuffer<float>* input = nullptr)
    {
        return render (p, blocks, head, input, [] (int, juce::MidiBuffer&) {});
    }

    static void noteAtStart (int block, juce::MidiBuffer& midi)
    {
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 10);
    }

    // Averages over the whole buffer, silence included, so the thresholds used with it depend on
    // how many blocks were rendered.
    static float rms (const juce::AudioBuffer<float>& b, int channel)
    {
        return b.getRMSLevel (channel, 0, b.getNumSamples());
    }

    static bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }

    /** A stereo test signal: a decaying burst of seeded noise, different on each side. */
    static juce::AudioBuffer<float> burst (int samples)
    {
        // The left side is noise and the right a sine under the same envelope. That falls from 0.8
        // to about 0.002 (0.8 * e^-6) by sample 4800, a tenth of a second; what follows is
        // silence, where only an effect's tail can sound. The fixed seed gives the same noise on
        // each run.
        juce::AudioBuffer<float> b (2, samples);
        b.clear();
        juce::Random random (42);
        for (int i = 0; i < std::min (samples, 4800); ++i)
        {
            const auto env = 0.8f * std::exp (-i / 800.0f);
            b.setSample (0, i, env * (random.nextFloat() * 2.0f - 1.0f));
            b.setSample (1, i, env * std::sin (i * 0.05f));
        }
        return b;
    }

    // Sets normalised values 0.37, 0.66, 0.95, 0.24 and so on, with fmod wrapping 1.24 back into
    // range. Bypass is left alone and doesn't use up a step of the series.
    static void moveEveryParameter (juce::AudioPluginInstance& p)
    {
        auto i = 0;
        for (auto* param : p.getParameters())
            if (param != p.getBypassParameter())
                param->setValueNotifyingHost (std::fmod (0.37f + 0.29f * (float) i++, 1.0f));
    }
};

TEST_F (StandInProducts, EveryProductIsBuiltAsABundleOfTheMaker)
{
    for (const auto& e : expectedProducts())
    {
        // A VST3 bundle is a folder, so its existence alone would not show that a binary was
        // built; the shared library inside is checked instead.
        const auto so = bundle (e.name).getChildFile ("Contents/" VESK_BUNDLE_ARCH).getChildFile (juce::String (e.name) + ".so");
        EXPECT_TRUE (so.existsAsFile()) << so.getFullPathName();
    }
    // The two misbehaving bundles must exist, but outside the products' folder, where a scan of
    // that folder doesn't load them.
    for (auto bad : { "VESK CRASHER", "VESK HANGER" })
    {
        EXPECT_FALSE (bundle (bad).exists()) << bad;
        EXPECT_TRUE (juce::File (VESK_BAD_PRODUCTS_DIR).getChildFile (juce::String (bad) + ".vst3/Contents/" VESK_BUNDLE_ARCH)
                         .getChildFile (juce::String (bad) + ".so").existsAsFile()) << bad;
    }
}

TEST_F (StandInProducts, DescriptionsGiveTheIntendedKind)
{
    for (const auto& e : expectedProducts())
    {
        SCOPED_TRACE (e.name);
        const auto d = describe (e.name);
        EXPECT_EQ (d.name, e.name);
        EXPECT_EQ (d.pluginFormatName, "VST3");
        EXPECT_EQ (d.manufacturerName, "Quarnwick");
        EXPECT_EQ (d.category, e.category);
        EXPECT_EQ (d.isInstrument, e.instrument);
        EXPECT_EQ (d.numInputChannels, e.ins);
        EXPECT_EQ (d.numOutputChannels, e.outs);
        EXPECT_EQ (kindOf (d), e.kind);
    }
}

TEST_F (StandInProducts, InstancesShowTheirBusesMidiAndEditor)
{
    for (const auto& e : expectedProducts())
    {
        SCOPED_TRACE (e.name);
        auto p = make (e.name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getTotalNumInputChannels(), e.ins);
        EXPECT_EQ (p->getTotalNumOutputChannels(), e.outs);
        // Wrapped in a String so that the text is compared; two plain char pointers would compare
        // addresses.
        EXPECT_EQ (p->acceptsMidi(), juce::String (e.kind) != "EFFECT");
        EXPECT_EQ (p->hasEditor(), e.hasEditor);
        // Passes for 4 to 9 parameters. A JUCE VST3 build that maps controllers to parameters, per
        // channel, would add well over a thousand.
        EXPECT_GE (p->getParameters().size(), 4);
        // No MIDI-controller stand-ins among the parameters.
        EXPECT_LT (p->getParameters().size(), 10);
    }
}

// State travels from a to b to c. It must first differ from that of an untouched instance, or the
// equal blocks that follow would prove nothing, and b must then write back byte for byte what it
// was given.
TEST_F (StandInProducts, StateRoundTripsExactly)
{
    for (const auto& e : expectedProducts())
    {
        SCOPED_TRACE (e.name);
        auto a = make (e.name);
        auto b = make (e.name);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        moveEveryParameter (*a);

        juce::MemoryBlock first, second, fresh;
        b->getStateInformation (fresh);
        a->getStateInformation (first);
        EXPECT_NE (first, fresh);
        b->setStateInformation (first.getData(), (int) first.getSize());
        b->getStateInformation (second);
        EXPECT_EQ (first, second);

        // The values came with it: a third instance given the state shows the same.
        auto c = make (e.name);
        ASSERT_NE (c, nullptr);
        c->setStateInformation (second.getData(), (int) second.getSize());
        int moved = 0;
        for (int i = 0; i < b->getParameters().size(); ++i)
        {
            EXPECT_EQ (b->getParameters()[i]->getValue(), c->getParameters()[i]->getValue()) << i;
            // Counts values that are away from their default, so the equality above can't be met
            // by instances that ignored the state. Two are enough, since bypass isn't moved and a
            // moved value may happen to land on its default.
            moved += b->getParameters()[i]->getValue() != c->getParameters()[i]->getDefaultValue() ? 1 : 0;
        }
        EXPECT_GE (moved, 2);
    }
}

TEST_F (StandInProducts, GarbageStateLeavesTheProductWorking)
{
    auto p = make ("VESK PLEXA");
    ASSERT_NE (p, nullptr);
    juce::MemoryBlock before, after;
    // The state is taken before and after the junk, so a product that reset itself or took in part
    // of the data is caught even if it still renders.
    p->getStateInformation (before);
    const char junk[] = "not a state at all, but quite long enough to be read as one";
    p->setStateInformation (junk, (int) sizeof (junk));
    p->getStateInformation (after);
    EXPECT_EQ (before, after);
    EXPECT_TRUE (allFinite (render (*p, 4, nullptr, nullptr, noteAtStart)));
}

TEST_F (StandInProducts, InstrumentsSoundOnANote)
{
    for (auto name : { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL" })
    {
        SCOPED_TRACE (name);
        auto p = make (name);
        ASSERT_NE (p, nullptr);
        // Silence has to be measured first, on the same instance, because no note-off is ever sent
        // after the note. It must be exactly zero, not merely quiet.
        const auto silent = render (*p, 8);
        EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
        const auto out = render (*p, 40, nullptr, nullptr, noteAtStart);
        EXPECT_GT (rms (out, 0), 0.005f);
        EXPECT_GT (rms (out, 1), 0.005f);
        // This overload of getMagnitude covers all channels. The bound of 2.0 leaves room for
        // peaks over full scale but catches a runaway level.
        EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 2.0f);
        EXPECT_TRUE (allFinite (out));
    }
}

TEST_F (StandInProducts, TorvelPlaysFromARunningPlayHeadAlone)
{
    auto p = make ("VESK TORVEL");
    ASSERT_NE (p, nullptr);
    TestHead stopped;
    stopped.playing = false;
    const auto quiet = render (*p, 20, &stopped);
    EXPECT_EQ (quiet.getMagnitude (0, quiet.getNumSamples()), 0.0f);

    // A new head starts at position 0 again, so the stopped render before it doesn't shift the
    // beat. No MIDI is sent in either render.
    TestHead running;
    const auto out = render (*p, 190, &running); // about two bars at 120 BPM
    EXPECT_GT (rms (out, 0), 0.01f);

    // The kick of the first step lands on the first beat: sound in the first block.
    EXPECT_GT (out.getMagnitude (0, 0, kBlock), 0.05f);
}

TEST_F (StandInProducts, IlvenMakesNotesFromARunningPlayHeadAlone)
{
    auto p = make ("VESK ILVEN");
    ASSERT_NE (p, nullptr);
    std::vector<juce::MidiMessage> notes;
    TestHead stopped;
    stopped.playing = false;
    render (*p, 20, &stopped, nullptr, [] (int, juce::MidiBuffer&) {}, &notes);
    EXPECT_TRUE (notes.empty());

    TestHead running;
    // 187 blocks are 95744 samples, just short of the bar's 96000. Eighths start every 12000
    // samples from 0 to 84000, so eight fit and the one on the next bar line falls outside. The
    // last note may still be sounding at the end, hence only 7 offs are required.
    render (*p, 187, &running, nullptr, [] (int, juce::MidiBuffer&) {}, &notes); // one bar at 120 BPM
    int ons = 0, offs = 0;
    for (const auto& m : notes)
    {
        ons += m.isNoteOn() ? 1 : 0;
        offs += m.isNoteOff() ? 1 : 0;
    }
    EXPECT_EQ (ons, 8); // eighths over one bar
    EXPECT_GE (offs, 7);
    ASSERT_FALSE (notes.empty());
    EXPECT_TRUE (notes.front().isNoteOn());
    EXPECT_EQ (notes.front().getTimeStamp(), 0.0);
}

TEST_F (StandInProducts, IlvenArpeggiatesHeldNotesWithoutATransport)
{
    auto p = make ("VESK ILVEN");
    ASSERT_NE (p, nullptr);
    std::vector<juce::MidiMessage> out;
    TestHead stopped;
    stopped.playing = false;
    // The chord is sent once and never released. At 120 BPM an eighth is 12000 samples, so 150
    // blocks (76800 samples) span 6.4 of them, enough for two rounds of three notes.
    render (*p, 150, &stopped, nullptr, [] (int block, juce::MidiBuffer& midi) {
        if (block == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 0);
        }
    }, &out);

    // The held chord is not passed through: it is played one note per eighth, upwards.
    std::vector<int> played;
    for (const auto& m : out)
        if (m.isNoteOn())
            played.push_back (m.getNoteNumber());
    // Must stop the test when too few notes came, as the range built next would run past the end.
    ASSERT_GE (played.size(), 6u);
    const std::vector<int> firstSix (played.begin(), played.begin() + 6);
    EXPECT_EQ (firstSix, (std::vector<int> { 60, 64, 67, 60, 64, 67 }));
}

TEST_F (StandInProducts, EffectsProcessStereo)
{
    const auto input = burst (40 * kBlock);
    for (auto name : { "VESK NIMRA", "VESK QUEBRIL", "VESK SUMBRA", "VESK ROTHEN" })
    {
        SCOPED_TRACE (name);
        auto p = make (name);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getBus (true, 0)->getNumberOfChannels(), 2);
        EXPECT_EQ (p->getBus (false, 0)->getNumberOfChannels(), 2);
        TestHead head;
        const auto out = render (*p, 40, &head, &input);
        EXPECT_TRUE (allFinite (out));
        EXPECT_GT (rms (out, 0), 0.001f);
        EXPECT_GT (rms (out, 1), 0.001f);
        // Guards against an effect that merely passes its input through: one sample off by more
        // than 0.0001 on either side is enough, and both loops stop there.
        bool changed = false;
        for (int c = 0; c < 2 && ! changed; ++c)
            for (int i = 0; i < out.getNumSamples() && ! changed; ++i)
                changed = std::abs (out.getSample (c, i) - input.getSample (c, i)) > 1.0e-4f;
        EXPECT_TRUE (changed);
    }
}

TEST_F (StandInProducts, QuebrilHasATwoChannelSideChainThatDucks)
{
    auto p = make ("VESK QUEBRIL");
    ASSERT_NE (p, nullptr);
    // Stops here without a second input bus, since the lines after it use that bus directly.
    ASSERT_EQ (p->getBusCount (true), 2);
    EXPECT_EQ (p->getBus (true, 1)->getNumberOfChannels(), 2);
    EXPECT_TRUE (p->getBus (true, 1)->isEnabled());
    EXPECT_EQ (p->getTotalNumInputChannels(), 4);

    // A quiet tone in, a loud one on the side chain: the tone comes out lower.
    juce::AudioBuffer<float> quietOnly (4, 20 * kBlock), withSide (4, 20 * kBlock);
    quietOnly.clear();
    withSide.clear();
    for (int i = 0; i < quietOnly.getNumSamples(); ++i)
    {
        const auto tone = 0.05f * std::sin (i * 0.03f);
        for (int c = 0; c < 2; ++c)
        {
            quietOnly.setSample (c, i, tone);
            withSide.setSample (c, i, tone);
            withSide.setSample (c + 2, i, 0.9f * std::sin (i * 0.011f));
        }
    }
    const auto plain = render (*p, 20, nullptr, &quietOnly);
    // Prepared again so that both renders directly follow a prepareToPlay, as the first did in
    // make. The comparison is with the product's own plain render, so a fixed gain cancels out and
    // only the side chain's effect counts: less than half the level, about 6 dB.
    p->prepareToPlay (kRate, kBlock);
    const auto ducked = render (*p, 20, nullptr, &withSide);
    EXPECT_LT (rms (ducked, 0), 0.5f * rms (plain, 0));
}

TEST_F (StandInProducts, SumbraEchoesOnTheBeatOfThePlayHead)
{
    for (auto bpm : { 120.0, 60.0 })
    {
        SCOPED_TRACE (bpm);
        auto p = make ("VESK SUMBRA");
        ASSERT_NE (p, nullptr);
        juce::AudioBuffer<float> click (2, 100 * kBlock);
        click.clear();
        click.setSample (0, 0, 1.0f);
        click.setSample (1, 0, 1.0f);
        TestHead head;
        head.bpm = bpm;
        const auto out = render (*p, 100, &head, &click);
        // A dotted eighth by default: three sixteenths.
        const auto expected = (int) std::lround (0.75 * 60.0 / bpm * kRate);
        // The search starts at 100 to skip the dry click at sample 0, which could be louder than
        // the echo. Of equal peaks the earliest wins.
        int peak = 100;
        for (int i = 100; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peak)))
                peak = i;
        EXPECT_NEAR (peak, expected, 2);
        EXPECT_GT (p->getTailLengthSeconds(), 0.0);
    }
}

TEST_F (StandInProducts, TailsAreReportedWhereTheyRing)
{
    for (auto name : { "VESK NIMRA", "VESK SUMBRA", "VESK PLEXA", "VESK MERKAL" })
    {
        auto p = make (name);
        ASSERT_NE (p, nullptr);
        EXPECT_GT (p->getTailLengthSeconds(), 0.0) << name;
    }
}

TEST_F (StandInProducts, TwoInstancesRenderTheSame)
{
    const auto input = burst (30 * kBlock);
    for (const auto& e : expectedProducts())
    {
        SCOPED_TRACE (e.name);
        auto a = make (e.name);
        auto b = make (e.name);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        // One head for each instance: render moves it on, so with a shared one b would start 15360
        // samples later than a and could rightly differ.
        TestHead headA, headB;
        const auto feed = [] (int block, juce::MidiBuffer& midi) {
            // Notes start in blocks 1, 9, 17 and 25 and end four blocks later. The off takes 4
            // from its block to find the same pitch: block 21 gives 50 + 17 % 12 = 55, as block 17
            // did.
            if (block % 8 == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 50 + block % 12, (juce::uint8) 100), 33);
            if (block % 8 == 5)
                midi.addEvent (juce::MidiMessage::noteOff (1, 50 + (block - 4) % 12), 7);
        };
        std::vector<juce::MidiMessage> midiA, midiB;
        const auto outA = render (*a, 30, &headA, &input, feed, &midiA);
        const auto outB = render (*b, 30, &headB, &input, feed, &midiB);
        // Bit-exact, and stopped at the first difference to avoid thousands of failures. For the
        // product without audio outputs both buffers are all zeros, so there the MIDI comparison
        // below is what counts.
        for (int c = 0; c < outA.getNumChannels(); ++c)
            for (int i = 0; i < outA.getNumSamples(); ++i)
                ASSERT_EQ (outA.getSample (c, i), outB.getSample (c, i)) << "channel " << c << " sample " << i;
        ASSERT_EQ (midiA.size(), midiB.size());
        for (size_t i = 0; i < midiA.size(); ++i)
        {
            EXPECT_EQ (midiA[i].getDescription(), midiB[i].getDescription());
            EXPECT_EQ (midiA[i].getTimeStamp(), midiB[i].getTimeStamp());
        }
    }
}
} // namespace

namespace
{
TEST_F (StandInProducts, EditorsOpenAtTheirOwnSize)
{
    VESK_NEEDS_DISPLAY();

    // The host's VST3 window does not pass the view's resizability on; the sizes it does.
    struct Case
    {
        const char* name;
        int width, height;
    };
    for (const auto& c : { Case { "VESK TORVEL", 520, 220 }, Case { "VESK PLEXA", 560, 200 }, Case { "VESK QUEBRIL", 600, 200 } })
    {
        SCOPED_TRACE (c.name);
        auto p = make (c.name);
        ASSERT_NE (p, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        // JUCE requires the processor to be told before its editor is deleted, as it keeps a
        // pointer to it. The editor is declared after p, so it's also destroyed first.
        p->editorBeingDeleted (editor.get());
    }
}

TEST_F (StandInProducts, TheCrasherDiesWhenMade)
{
    // This style runs the test binary afresh for the child instead of continuing from a fork,
    // which matters as other threads may be running here.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto so = juce::File (VESK_BAD_PRODUCTS_DIR).getChildFile ("VESK CRASHER.vst3");
    // Scanning alone has to bring the process down; no instance is asked for. The abort happens in
    // the child, so the remaining tests still run.
    EXPECT_EXIT (
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format().findAllTypesForFile (found, so.getFullPathName());
        },
        ::testing::KilledBySignal (SIGABRT), "");
}
} // namespace
