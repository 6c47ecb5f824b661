// Paint cost of the main window. First the real program (the vesk-host of this build, or --host
// PATH) as a user runs it: the CPU share of its whole process for each case of HostCpu.cpp. Then,
// in this process, the whole window repainted at 30 frames a second for 10 s (or --seconds N)
// under a display, in each skin and on each page listed below. Prints the paint time
// per frame (mean, 95th percentile, worst) and the share of one core the process used meanwhile,
// timers and all; then, for comparison, the share of one core with only the window's own timers
// repainting what they repaint. Then THE DITCH of a 64-field rig while the transport plays: the
// same two figures, and the page's own paint into an image; then THE MIXER with a 64-field rig
// playing (MixerPaint.cpp). Run it under Xvfb: xvfb-run -a -s "-screen 0 1280x800x24" build/bench/vesk-paint-bench

#include "CpuTime.h"
#include "BenchRig.h"
#include "HostCpu.h"
#include "MixerPaint.h"
#include "support/Display.h"
#include "support/TestDoubles.h"
#include "engine/FieldNode.h"
#include "look/DeviceLayer.h"
#include "pages/DitchView.h"
#include "window/ZanjaraMain.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vesk::zanjara;

namespace
{
struct Scene
{
    const char* name;
    std::function<void (MainComponent&)> show;
    std::function<void (MainComponent&)> frame = {};   // every tick before the paint, when set
};

// One line per page to measure.
const Scene kScenes[] = {
    { "THE DITCH", [] (MainComponent& m) { m.showPage (MainComponent::ditchPage); } },
    { "THE GATES", [] (MainComponent& m) { m.showPage (MainComponent::gatesPage); } },
    { "THE RIVER", [] (MainComponent& m) { m.showPage (MainComponent::riverPage); } },
    { "THE MIXER", [] (MainComponent& m) { m.showPage (MainComponent::mixerPage); } },
};

/** A rig worth drawing: instruments and effects with their gates, a MIDI tool, a scene's worth of values. */
void buildRig (Engine& engine)
{
    using vesk::test::TestMaker;
    const auto bell = engine.addField (TestMaker::info ("VESK BELL", "INSTRUMENT"));
    const auto drone = engine.addField (TestMaker::info ("VESK DRONE", "INSTRUMENT"));
    const auto gain = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
    const auto keeper = engine.addField (TestMaker::info ("VESK KEEPER", "SIDECHAIN"));
    engine.addField (TestMaker::info ("VESK SHIFTER", "MIDI"));
    engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
    engine.addGate (rig::kAudio, "field:" + drone, "field:" + keeper);
    engine.addGate (rig::kAudio, "field:" + bell, "field:" + keeper + ":side");
    engine.setFieldLevel (drone, 0.7f, true);
    engine.sync();
}

/** The program's 64-field rig (BenchRig's ditchRig) of the test products: four full columns of
    THE DITCH, 256 gates, playing. Made once; later calls keep it. */
void play64 (Engine& engine)
{
    if (engine.rigTree[rig::name].toString() != "DITCH 64")
    {
        engine.loadRigTree (vesk::zanjara::bench::ditchRig (engine.maker, { "VESK BELL", "VESK DRONE" },
                                                            { "VESK GAIN", "VESK GAIN", "VESK KEEPER" }),
                            "DITCH 64");
        engine.sync();
    }
    engine.clock.playing = true;
}

/** A new peak on every meter, as the audio thread would leave it. */
void peaks (Engine& engine)
{
    static juce::Random random (64);
    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
        if (auto* node = engine.fieldNode (f[rig::uid].toString()))
            node->peak = random.nextFloat();
}

const Scene kDitch64 { "DITCH 64",
                       [] (MainComponent& m)
                       {
                           play64 (m.engine);
                           m.ditch->rebuild();
                       },
                       [] (MainComponent& m) { peaks (m.engine); } };

void applySkin (MainComponent& main, Skin skin)
{
    currentSkin() = skin;
    main.lookAndFeel.applyColours();
    main.sendLookAndFeelChange();
}

/** Runs every measurement inside the real message loop, as the program runs (a polling loop
    would cost a core share of its own): one frame per tick of a 30 Hz timer. */
class Runs : public juce::Timer
{
public:
    struct Run
    {
        const Scene* scene;  // null: at rest, only the window's own timers
        Skin skin;
        bool rest = false;   // the scene's rig with only the window's own timers
    };

    Runs (MainComponent& m, double s) : main (m), seconds (s)
    {
        for (const auto& scene : kScenes)
            for (const auto skin : { ZANJARA, VESK })
                runs.push_back ({ &scene, skin });
        for (const auto skin : { ZANJARA, VESK })
            runs.push_back ({ nullptr, skin });
        // Last: it replaces the rig.
        for (const auto skin : { ZANJARA, VESK })
            runs.push_back ({ &kDitch64, skin });
        for (const auto skin : { ZANJARA, VESK })
            runs.push_back ({ &kDitch64, skin, true });
        begin();
        startTimer (33);
    }

    bool done() const { return index == runs.size(); }

    void timerCallback() override
    {
        const auto& run = runs[index];
        if (run.scene != nullptr && run.scene->frame)
            run.scene->frame (main);
        if (run.scene != nullptr && ! run.rest)
        {
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            main.repaint();
            main.getPeer()->performAnyPendingRepaintsNow();
            paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        if (juce::Time::getMillisecondCounterHiRes() - started < seconds * 1000.0)
            return;

        report (run);
        if (++index == runs.size())
        {
            stopTimer();
            return;
        }
        begin();
    }

private:
    void begin()
    {
        const auto& run = runs[index];
        applySkin (main, run.skin);
        main.showPage (MainComponent::ditchPage);
        if (run.scene != nullptr)
            run.scene->show (main);
        paints.clear();
        cpuStart = cpuSeconds();
        started = juce::Time::getMillisecondCounterHiRes();
    }

    void report (const Run& run)
    {
        const double wall = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
        const double share = 100.0 * (cpuSeconds() - cpuStart) / wall;
        const char* skinName = run.skin == VESK ? "VESK" : "ZANJARA";
        if (run.scene == nullptr || run.rest)
        {
            std::printf ("%-10s %-8s timers only%44s core %5.1f %%\n", run.rest ? run.scene->name : "at rest", skinName, "",
                         share);
        }
        else
        {
            std::sort (paints.begin(), paints.end());
            double sum = 0;
            for (const auto p : paints)
                sum += p;
            std::printf ("%-10s %-8s frames %4zu  paint ms mean %6.2f  p95 %6.2f  worst %6.2f  core %5.1f %%\n",
                         run.scene->name, skinName, paints.size(), sum / (double) paints.size(),
                         paints[(size_t) ((double) paints.size() * 0.95)], paints.back(), share);
        }
        std::fflush (stdout);
    }

    MainComponent& main;
    const double seconds;
    std::vector<Run> runs;
    size_t index = 0;
    std::vector<double> paints;
    double cpuStart = 0, started = 0;
};
/** THE DITCH alone painted into an image through the window's renderer, frame after frame of
    the playing 64-field rig. */
void ditchAlone (MainComponent& main)
{
    kDitch64.show (main);
    for (const auto skin : { ZANJARA, VESK })
    {
        applySkin (main, skin);
        std::vector<double> paints;
        for (int i = 0; i < 90; ++i)
        {
            peaks (main.engine);
            main.ditch->timerCallback();
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            juce::Image image (juce::Image::ARGB, main.ditch->getWidth(), main.ditch->getHeight(), true);
            WindowRenderer renderer (image);
            juce::Graphics g (renderer);
            main.ditch->paintEntireComponent (g, true);
            paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        std::sort (paints.begin(), paints.end());
        double sum = 0;
        for (const auto p : paints)
            sum += p;
        std::printf ("DITCH 64   %-8s page alone %4zu  paint ms mean %6.2f  p95 %6.2f  worst %6.2f\n",
                     skin == VESK ? "VESK" : "ZANJARA", paints.size(), sum / (double) paints.size(),
                     paints[(size_t) ((double) paints.size() * 0.95)], paints.back());
    }
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    bool pageAlone = false, programOnly = false, mixerOnly = false;
    juce::File host (VESK_HOST_EXE);
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (arg == "--seconds" && i + 1 < argc)
            seconds = juce::jmax (0.5, juce::String (argv[++i]).getDoubleValue());
        else if (arg == "--host" && i + 1 < argc)
            host = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--page-alone")
            pageAlone = true;
        else if (arg == "--program-only")
            programOnly = true;
        else if (arg == "--mixer-only")
            mixerOnly = true;
        else if (arg == "--write-rig" && i + 1 < argc)
        {
            const juce::ScopedJuceInitialiser_GUI juce;
            return vesk::zanjara::bench::writeDitchRig (host, juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i])) ? 0 : 1;
        }
        else
        {
            std::printf ("usage: vesk-paint-bench [--seconds N] [--host PATH] [--program-only | --page-alone | --mixer-only] [--write-rig FILE]\n"
                         "  Run it under a display: xvfb-run -a -s \"-screen 0 1280x800x24\" vesk-paint-bench\n"
                         "  --host: the vesk-host to measure (default: the one of this build, %s); the\n"
                         "  stand-in products are taken from the vst3 folder beside it. The goals are\n"
                         "  stated for a Release build:\n"
                         "    cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \\\n"
                         "          -DCMAKE_CXX_COMPILER=clang++ && cmake --build build-release -j6 --target vesk-paint-bench\n"
                         "    xvfb-run -a -s \"-screen 0 1280x800x24\" build-release/bench/vesk-paint-bench\n"
                         "  --program-only: only the lines of the real program.\n"
                         "  --page-alone: only the lines of THE DITCH's own paint (for a profiler:\n"
                         "  valgrind --tool=callgrind vesk-paint-bench --page-alone).\n"
                         "  --mixer-only: only the lines of THE MIXER with its 64-field rig playing, in this\n"
                         "  process (for a profiler too).\n"
                         "  --write-rig: writes the 64-field, 256-gate rig of the program's cases to FILE and ends\n"
                         "  (give --host first to describe the products of another build).\n",
                         VESK_HOST_EXE);
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    if (! vesk::test::windowsCanOpen())
    {
        std::fputs ("vesk-paint-bench: needs a display (run it under xvfb-run)\n", stderr);
        return 2;
    }

    if (mixerOnly)
    {
        mixerFigures (seconds);
        return 0;
    }
    if (! pageAlone)
        vesk::zanjara::bench::hostFigures (host, seconds);
    if (programOnly)
        return 0;

    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub;
    Engine engine (maker, hub);
    engine.prepareFor (48000.0);
    buildRig (engine);

    {
        MainComponent main (engine, {});
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);
        main.setTopLeftPosition (0, 0);

        if (! pageAlone)
        {
            std::printf ("window paint at 30 frames a second, %.1f s per run, %d x %d\n", seconds, main.getWidth(), main.getHeight());
            Runs runs (main, seconds);
            // Never stopDispatchLoop: after it every later runDispatchLoopUntil returns at once.
            while (! runs.done())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        }
        ditchAlone (main);
        main.removeFromDesktop();
    }
    if (! pageAlone)
        mixerFigures (seconds);
    return 0;
}
