// Feeds arbitrary bytes to everything that reads a rig from outside: the rig file, the host
// state, and the endpoint and control-target strings. A rig that opened must save and open again.
#include "engine/Endpoint.h"
#include "engine/Engine.h"
#include "support/TestDoubles.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
using vesk::zanjara::Engine;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juce;
    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub { { "Port 1" }, { "Out: A" } };
    Engine engine { maker, hub };
    juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("vesk-fuzz-rig-" + juce::String ((int) getpid())) };
    juce::File input { folder.getChildFile ("input.zanjara") };
    juce::File saved { folder.getChildFile ("saved.zanjara") };
    int runs = 0;

    Fixture()
    {
        folder.createDirectory();
        engine.prepareFor (48000.0);
    }
};

// Made once and never destroyed: libFuzzer leaves by exit(), and the engine must not be
// torn down after JUCE's statics are gone.
Fixture* fixture = nullptr;

void fail (const char* what)
{
    std::fprintf (stderr, "vesk-fuzz-rig: %s\n", what);
    std::abort();
}

void parseStrings (const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& line : lines)
    {
        const auto end = vesk::zanjara::rig::parse (line);
        if (end.kind < 0 || end.kind > 6 || ((end.kind == 1 || end.kind == 2) && (end.number < 1 || end.number > 16)))
            fail ("endpoint out of its grammar");
        vesk::zanjara::rig::parseTarget (line);
    }
}

void playABlock (Engine& engine)
{
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    engine.processBlock (buffer, midi);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! (std::abs (buffer.getSample (c, i)) <= 2.0f))
                fail ("output not bounded");
    const double bpm = engine.clock.tempo.load();
    if (! (bpm >= 30.0 && bpm <= 300.0))
        fail ("tempo not bounded");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();
    static std::string scratch;
    scratch = fixture->folder.getFullPathName().toStdString();
    std::atexit ([] { std::filesystem::remove_all (scratch); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = *fixture;
    auto& engine = f.engine;

    if (! f.input.replaceWithData (data, size) && size > 0)
        return 0;

    juce::String error;
    if (engine.loadRig (f.input, error))
    {
        playABlock (engine);
        if (! engine.saveRig (f.saved))
            fail ("an opened rig did not save");
        if (! engine.loadRig (f.saved, error))
            fail ("a saved rig did not open again");
    }
    else if (error != "NOT A RIG FILE")
    {
        fail ("a refused file without its text");
    }

    // The same bytes as host state, raw and behind the header a host block carries.
    engine.setStateInformation (data, (int) size);
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) size);
        out.write (data, size);
        out.writeByte (0);
    }
    engine.setStateInformation (block.getData(), (int) block.getSize());
    playABlock (engine);

    parseStrings (juce::String::createStringFromData (data, (int) size));

    // Posted updates pile up without a message loop; let it run now and then.
    if (++f.runs % 256 == 0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    return 0;
}
