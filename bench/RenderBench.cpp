// Offline render speed of every factory rig and of a stress rig, against the floor any host
// pays: the same product instances called directly in a plain loop on the same blocks; then the
// whole command line's render of 0 s of large rigs, which costs what a rig's size costs.
//   vesk-render-bench [seconds]              all of it (60 s renders by default)
//   vesk-render-bench --large                only the command line's renders of large rigs
//   vesk-render-bench --write F G <file>     writes a rig of F fields and G gates and leaves
#include "engine/Engine.h"
#include "engine/NoPorts.h"
#include "engine/FieldNode.h"
#include "engine/ZanjaraFactory.h"
#include "BenchRig.h"
#include "host/ZanjaraCatalog.h"
#include <juce_events/juce_events.h>
#include <cstdio>
#include <cstdlib>

using namespace vesk::zanjara;

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

double seconds (juce::int64 ticks) { return (double) ticks / (double) juce::Time::getHighResolutionTicksPerSecond(); }

struct Figures
{
    double engineSeconds = 0, directSeconds = 0;
    int fields = 0, gates = 0;
};

Figures measure (Catalog& catalog, const juce::ValueTree& rigTree, double renderSeconds)
{
    NoPorts hub;
    Engine engine (catalog, hub);
    bench::startPlaying (engine, rigTree);

    Figures f;
    f.fields = rigTree.getChildWithName (rig::FIELDS).getNumChildren();
    f.gates = rigTree.getChildWithName (rig::GATES).getNumChildren();
    const int blocks = (int) std::ceil (renderSeconds * kRate / kBlock);

    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    auto start = juce::Time::getHighResolutionTicks();
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        engine.processBlock (buffer, midi);
    }
    f.engineSeconds = seconds (juce::Time::getHighResolutionTicks() - start);

    // The same instances, called directly in rig order; each takes the audio and MIDI the one
    // before it made, as a chain of strips does, so the products work on real signal.
    std::vector<juce::AudioProcessor*> products;
    int channels = 2;
    for (const auto& field : engine.rigTree.getChildWithName (rig::FIELDS))
        if (auto* node = engine.fieldNode (field[rig::uid].toString()))
        {
            products.push_back (node->inner.get());
            channels = juce::jmax (channels, node->inner->getTotalNumInputChannels(), node->inner->getTotalNumOutputChannels());
        }
    juce::AudioBuffer<float> direct (channels, kBlock);
    juce::MidiBuffer directMidi;
    directMidi.ensureSize (8192);
    juce::Random noise (7);
    const juce::ScopedNoDenormals noDenormals;   // as the engine's block does
    start = juce::Time::getHighResolutionTicks();
    for (int b = 0; b < blocks; ++b)
    {
        engine.clock.prepareBlock (kBlock);
        directMidi.clear();
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < kBlock; ++i)
                direct.setSample (c, i, 0.1f * (noise.nextFloat() - 0.5f));
        for (auto* p : products)
            p->processBlock (direct, directMidi);
        engine.clock.advance();
    }
    f.directSeconds = seconds (juce::Time::getHighResolutionTicks() - start);
    return f;
}

// The best of three runs of each: the figures of a quiet moment of the machine.
Figures best (Catalog& catalog, const juce::ValueTree& rigTree, double renderSeconds)
{
    auto f = measure (catalog, rigTree, renderSeconds);
    for (int run = 1; run < 3; ++run)
    {
        const auto again = measure (catalog, rigTree, renderSeconds);
        f.engineSeconds = juce::jmin (f.engineSeconds, again.engineSeconds);
        f.directSeconds = juce::jmin (f.directSeconds, again.directSeconds);
    }
    return f;
}

/** Wall-clock seconds of `vesk-host --render <rig file> 0 <wav>`, the whole program, best of 3. */
double commandLineRender (const juce::ValueTree& rigTree, const juce::File& folder)
{
    const auto rigFile = folder.getChildFile ("large.zanjara");
    if (auto xml = rigTree.createXml(); xml == nullptr || ! xml->writeTo (rigFile))
        return -1.0;
    double fastest = -1.0;
    for (int run = 0; run < 3; ++run)
    {
        juce::ChildProcess child;
        const auto start = juce::Time::getHighResolutionTicks();
        if (! child.start (juce::StringArray { VESK_HOST_EXE, "--render", rigFile.getFullPathName(), "0",
                                               folder.getChildFile ("large.wav").getFullPathName() }))
            return -1.0;
        child.readAllProcessOutput();
        child.waitForProcessToFinish (-1);
        const double s = seconds (juce::Time::getHighResolutionTicks() - start);
        if (child.getExitCode() != 0)
            return -1.0;
        fastest = fastest < 0.0 ? s : juce::jmin (fastest, s);
    }
    return fastest;
}

void printLarge (Catalog& catalog, const juce::File& folder)
{
    std::printf ("command line render of 0 s (vesk-host --render <rig file> 0 <wav>), whole program, best of 3\n");
    double first = 0.0;
    for (const auto& [fields, gates] : { std::pair { 100, 2500 }, std::pair { 200, 10000 } })
    {
        const double s = commandLineRender (bench::largeRig (catalog, fields, gates), folder);
        if (first <= 0.0)
            first = s;
        std::printf ("%4d fields %6d gates   %7.3f s   (%.2fx the first)\n", fields, gates, s, s / juce::jmax (1.0e-9, first));
        std::fflush (stdout);
    }
}

void print (const juce::String& name, const Figures& f, double renderSeconds)
{
    std::printf ("%-14s %3d fields %4d gates   engine %7.3f s  (%6.1fx real time)   direct %7.3f s   overhead %.3f\n",
                 name.toRawUTF8(), f.fields, f.gates, f.engineSeconds, renderSeconds / juce::jmax (1.0e-9, f.engineSeconds),
                 f.directSeconds, f.engineSeconds / juce::jmax (1.0e-9, f.directSeconds));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String first = argc > 1 ? argv[1] : "";
    const bool largeOnly = first == "--large";
    const bool write = first == "--write" && argc > 4;
    const double renderSeconds = first.containsOnly ("0123456789.") && first.isNotEmpty() ? first.getDoubleValue() : 60.0;

    // The rig is written where the caller's HOME sees it; the products are the built ones either way.
    const auto written = write ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[4]) : juce::File();
    const auto home = bench::useBuiltProducts ("vesk-render-bench");

    const juce::ScopedJuceInitialiser_GUI juce;
    {
        Catalog catalog (Catalog::ScanChild { juce::File (VESK_HOST_EXE), 20000 });
        if (catalog.products().empty())
            catalog.scan (false);
        if (write)
        {
            const auto xml = bench::largeRig (catalog, std::atoi (argv[2]), std::atoi (argv[3])).createXml();
            const bool ok = xml != nullptr && xml->writeTo (written);
            home.deleteRecursively();
            return ok ? 0 : 1;
        }
        if (largeOnly)
        {
            printLarge (catalog, home);
            home.deleteRecursively();
            return 0;
        }
        std::printf ("%d products; rendering %.0f s at 48 kHz in blocks of 512, best of 3 runs\n", (int) catalog.products().size(), renderSeconds);
        for (const auto& r : factory::rigs())
            print (r.name, best (catalog, r.build (catalog), renderSeconds), renderSeconds);
        print ("STRESS", best (catalog, bench::stressRig (catalog), renderSeconds), renderSeconds);
        printLarge (catalog, home);
    }
    home.deleteRecursively();
    return 0;
}
