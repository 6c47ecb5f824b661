#pragma once

#include "engine/Engine.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace vesk::test
{
using vesk::zanjara::Maker;
using vesk::zanjara::Outlet;
using vesk::zanjara::PortHub;
using vesk::zanjara::ProductInfo;

/** A hosted float parameter over a range. */
class TestParam : public juce::HostedAudioProcessorParameter
{
public:
    TestParam (juce::String id, float lo, float hi, float def);

    float get() const noexcept { return range.convertFrom0to1 (value.load()); }
    void set (float plain) { setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (range.start, range.end, plain))); }

    juce::String getParameterID() const override { return id; }
    float getValue() const override { return value.load(); }
    void setValue (float v) override { value.store (juce::jlimit (0.0f, 1.0f, v)); }
    float getDefaultValue() const override { return range.convertTo0to1 (def); }
    juce::String getName (int maxLength) const override { return id.substring (0, maxLength); }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& text) const override { return range.convertTo0to1 (text.getFloatValue()); }

private:
    juce::String id;
    juce::NormalisableRange<float> range;
    float def;
    std::atomic<float> value;
};

/** An in-process product. What it does is chosen by its kind:
    "INSTRUMENT": a sine per held note (amplitude 0.25), stereo out, takes MIDI;
    "EFFECT": multiplies its main input by the parameter "gain" (0..2, default 1), stereo in/out;
    "MIDI": a MIDI tool without audio that transposes every note by the parameter "shift" (semitones);
    "SIDECHAIN": an effect with a stereo main input and a stereo side chain: out = main + side.
    Every product has three parameters ("gain", "shift", "tone") and a state holding them plus `stateText`. */
class TestProduct : public juce::AudioPluginInstance
{
public:
    explicit TestProduct (const ProductInfo& info);
    ~TestProduct() override;

    void fillInPluginDescription (juce::PluginDescription&) const override;
    const juce::String getName() const override { return info.name; }
    void prepareToPlay (double rate, int block) override;
    void releaseResources() override { ++releases; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return info.takesMidi; }
    bool producesMidi() const override { return info.midiTool; }
    bool isMidiEffect() const override { return info.midiTool; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    ProductInfo info;
    juce::String stateText;
    TestParam* gain = nullptr;
    TestParam* shift = nullptr;
    TestParam* tone = nullptr;

    // What the host did to it (read by tests).
    std::atomic<int> processCalls { 0 };
    std::atomic<int> releases { 0 };
    double preparedRate = 0;
    int preparedBlock = 0;
    juce::MidiBuffer lastMidiIn;   // copy of the MIDI of the last block, before processing

    static std::atomic<int> alive;   // instances now living

private:
    static BusesProperties busesFor (const ProductInfo& info);
    double rate = 44100.0;
    juce::MidiBuffer scratch;
    double phase[128] {};
    bool held[128] {};
};

/** A Maker over a fixed list of test products. Kinds as TestProduct; the info's fields are derived. */
class TestMaker : public Maker
{
public:
    TestMaker();   // the default set: see products() in TestDoubles.cpp

    static ProductInfo info (const juce::String& name, const juce::String& kind, const juce::String& format = "VST3");

    std::vector<ProductInfo> products() const override { return list; }
    std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo&, double, int, juce::String&) override;
    bool find (const juce::String& name, const juce::String& format, ProductInfo& out) const override;

    std::vector<ProductInfo> list;
    juce::StringArray failing;          // names whose make fails with "NOT ON THIS COMPUTER"
    int makes = 0;                      // instances made so far
    std::vector<TestProduct*> made;     // every instance made (not owned; may be gone)
};

/** An opened output that records every block it was handed. */
class RecordingSink : public Outlet::Sink
{
public:
    struct Sent
    {
        juce::MidiBuffer midi;
        double rate = 0;
        double delayMs = 0;
    };

    RecordingSink() = default;
    explicit RecordingSink (std::shared_ptr<std::vector<Sent>> log) : sent (std::move (log)) {}
    void send (const juce::MidiBuffer& midi, double rate, double delayMs) override;

    /** Every message sent so far, in order. */
    std::vector<juce::MidiMessage> messages() const;

    std::shared_ptr<std::vector<Sent>> sent { std::make_shared<std::vector<Sent>>() };
};

/** A PortHub whose ports the test names and whose incoming messages the test injects. */
class TestPortHub : public PortHub
{
public:
    TestPortHub (juce::StringArray ins = {}, juce::StringArray outs = {});

    juce::StringArray inputs() const override { return ins; }
    juce::StringArray outputs() const override { return outs; }
    void listenTo (const juce::StringArray& names) override { listening = names; }
    std::unique_ptr<Outlet::Sink> openOutput (const juce::String& name) override;

    /** Delivers a message as an input port would, when that input is listened to. Returns whether it was. */
    bool inject (const juce::String& port, const juce::MidiMessage& message);

    /** What each opened output was sent, by port name (the log outlives the sink). */
    std::shared_ptr<std::vector<RecordingSink::Sent>> sentTo (const juce::String& port);

    juce::StringArray ins, outs, listening;
    std::map<juce::String, std::shared_ptr<std::vector<RecordingSink::Sent>>> logs;
    int opened = 0;
};

/** A message stamped as JUCE's MIDI inputs stamp them (seconds of the hi-res counter). */
juce::MidiMessage stamped (juce::MidiMessage message);
} // namespace vesk::test
