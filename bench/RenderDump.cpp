// Writes the sound of every factory rig and of the stress rig, fed two tones at the interface input,
// to 32-bit float WAV files, rendered offline in blocks of 512 samples and again in blocks of
// changing sizes, so that two builds of the engine can be compared sample for sample (cmp).
#include "BenchRig.h"
#include "engine/Engine.h"
#include "engine/NoPorts.h"
#include "engine/ZanjaraFactory.h"
#include "host/ZanjaraCatalog.h"
#include <juce_events/juce_events.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace vesk::zanjara;

namespace
{
constexpr double kRate = 48000.0;

bool render (Catalog& catalog, const juce::ValueTree& rigTree, double seconds, bool irregular, const juce::File& file)
{
    NoPorts hub;
    Engine engine (catalog, hub);
    bench::startPlaying (engine, rigTree);

    // Sizes around and above the prepared 512, so a block is also cut into chunks.
    static const int sizes[] = { 512, 1, 17, 700, 64, 1500, 333 };
    const auto total = (juce::int64) (seconds * kRate);
    juce::AudioBuffer<float> all (2, (int) total);
    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    juce::Random noise (11);
    int step = 0;
    for (juce::int64 done = 0; done < total;)
    {
        const int n = (int) juce::jmin ((juce::int64) (irregular ? sizes[step++ % 7] : 512), total - done);
        buffer.setSize (2, n, false, false, true);
        // The interface's input: two tones and a little noise, the same in every run.
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (done + i) / kRate;
            buffer.setSample (0, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)) + 0.02f * (noise.nextFloat() - 0.5f));
            buffer.setSample (1, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)) + 0.02f * (noise.nextFloat() - 0.5f));
        }
        engine.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, (int) done, buffer, c, 0, n);
        done += n;
    }

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), kRate, 2, 32, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (all, 0, all.getNumSamples());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: vesk-render-dump FOLDER [seconds]\n");
        return 2;
    }
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const double seconds = argc > 2 ? std::atof (argv[2]) : 10.0;
    folder.createDirectory();

    const auto home = bench::useBuiltProducts ("vesk-render-dump");

    int failed = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        Catalog catalog (Catalog::ScanChild { juce::File (VESK_HOST_EXE), 20000 });
        if (catalog.products().empty())
            catalog.scan (false);
        std::vector<std::pair<juce::String, juce::ValueTree>> rigs;
        for (const auto& r : factory::rigs())
            rigs.emplace_back (r.name, r.build (catalog));
        rigs.emplace_back ("STRESS", bench::stressRig (catalog));
        for (const auto& [name, tree] : rigs)
            for (const bool irregular : { false, true })
            {
                const auto file = folder.getChildFile (name + (irregular ? " irregular" : "") + ".wav");
                const bool ok = render (catalog, tree, seconds, irregular, file);
                failed += ok ? 0 : 1;
                std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
            }
    }
    home.deleteRecursively();
    return failed == 0 ? 0 : 1;
}
