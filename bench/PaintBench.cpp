// Paint cost of the main window: the whole window repainted at 30 frames a second for 10 s (or
// --seconds N) under a display, in each skin and on each page listed below. Prints the paint time
// per frame (mean, 95th percentile, worst) and the share of one core the process used meanwhile,
// timers and all; then, for comparison, the share of one core with only the window's own timers
// repainting what they repaint. Run it under Xvfb: xvfb-run -a -s "-screen 0 1280x800x24" build/bench/vesk-paint-bench

#include "support/Display.h"
#include "support/TestDoubles.h"
#include "engine/FieldNode.h"
#include "pages/DitchView.h"
#include "window/ZanjaraMain.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <sys/resource.h>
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
    std::function<void (MainComponent&)> frame = {};   // before each frame's paint, when set
};

// One line per page to measure.
const Scene kScenes[] = {
    { "THE DITCH", [] (MainComponent& m) { m.showPage (MainComponent::ditchPage); } },
};

double cpuSeconds()
{
    rusage use {};
    getrusage (RUSAGE_SELF, &use);
    return (double) use.ru_utime.tv_sec + (double) use.ru_utime.tv_usec / 1.0e6 + (double) use.ru_stime.tv_sec
           + (double) use.ru_stime.tv_usec / 1.0e6;
}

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

void measure (MainComponent& main, const Scene& scene, Skin skin, double seconds)
{
    currentSkin() = skin;
    main.lookAndFeel.applyColours();
    main.sendLookAndFeelChange();
    scene.show (main);
    auto* peer = main.getPeer();
    const double frameMs = 1000.0 / 30.0;

    std::vector<double> paints;
    const double cpuStart = cpuSeconds();
    const double start = juce::Time::getMillisecondCounterHiRes();
    double next = start;
    while (next - start < seconds * 1000.0)
    {
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        if (scene.frame)
            scene.frame (main);
        main.repaint();
        peer->performAnyPendingRepaintsNow();
        paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);

        next += frameMs;
        const double wait = next - juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) wait));
    }
    const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const double cpu = cpuSeconds() - cpuStart;

    std::sort (paints.begin(), paints.end());
    double sum = 0;
    for (const auto p : paints)
        sum += p;
    std::printf ("%-10s %-8s frames %4zu  paint ms mean %6.2f  p95 %6.2f  worst %6.2f  core %5.1f %%\n", scene.name,
                 skin == VESK ? "VESK" : "ZANJARA", paints.size(), sum / (double) paints.size(),
                 paints[(size_t) ((double) paints.size() * 0.95)], paints.back(), 100.0 * cpu / wall);
    std::fflush (stdout);
}
void atRest (MainComponent& main, Skin skin, double seconds, const char* label);

/** 64 fields in sixteen chains of four (instrument, two effects, a side-chained effect) with their
    gates: four full columns of THE DITCH. */
void build64 (Engine& engine)
{
    using vesk::test::TestMaker;
    engine.loadRigTree (rig::empty ("BENCH 64"), "BENCH 64");
    for (int chain = 0; chain < 16; ++chain)
    {
        const auto source = engine.addField (TestMaker::info (chain % 2 == 0 ? "VESK BELL" : "VESK DRONE", "INSTRUMENT"));
        const auto first = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        const auto second = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        const auto last = engine.addField (TestMaker::info ("VESK KEEPER", "SIDECHAIN"));
        engine.addGate (rig::kAudio, "field:" + source, "field:" + first);
        engine.addGate (rig::kAudio, "field:" + first, "field:" + second);
        engine.addGate (rig::kAudio, "field:" + second, "field:" + last);
        engine.addGate (rig::kAudio, "field:" + source, "field:" + last + ":side");
    }
    engine.sync();
}

/** THE DITCH of a 64-field rig while the transport plays: the water's dots move and every meter
    gets a new peak each frame, as the audio thread would give it. */
void ditchPlaying (MainComponent& main, Engine& engine, double seconds)
{
    build64 (engine);
    engine.clock.playing = true;
    juce::Random random (64);
    const Scene scene { "DITCH 64", [] (MainComponent& m) { m.showPage (MainComponent::ditchPage); },
                        [&engine, &random] (MainComponent&)
                        {
                            for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
                                if (auto* node = engine.fieldNode (f[rig::uid].toString()))
                                    node->peak = random.nextFloat();
                        } };
    main.ditch->rebuild();
    for (const auto skin : { ZANJARA, VESK })
        measure (main, scene, skin, seconds);
    for (const auto skin : { ZANJARA, VESK })
        atRest (main, skin, seconds, "DITCH 64");

    // The page alone, painted into an image as the window's software renderer paints it.
    for (const auto skin : { ZANJARA, VESK })
    {
        currentSkin() = skin;
        std::vector<double> paints;
        for (int i = 0; i < 90; ++i)
        {
            scene.frame (main);
            main.ditch->timerCallback();
            const double t0 = juce::Time::getMillisecondCounterHiRes();
            juce::Image image (juce::Image::ARGB, main.ditch->getWidth(), main.ditch->getHeight(), true);
            juce::Graphics g (image);
            main.ditch->paintEntireComponent (g, true);
            paints.push_back (juce::Time::getMillisecondCounterHiRes() - t0);
        }
        std::sort (paints.begin(), paints.end());
        double sum = 0;
        for (const auto p : paints)
            sum += p;
        std::printf ("%-10s %-8s page alone %4zu  paint ms mean %6.2f  p95 %6.2f  worst %6.2f\n", "DITCH 64",
                     skin == VESK ? "VESK" : "ZANJARA", paints.size(), sum / (double) paints.size(),
                     paints[(size_t) ((double) paints.size() * 0.95)], paints.back());
    }
    engine.clock.playing = false;
}

void atRest (MainComponent& main, Skin skin, double seconds, const char* label)
{
    currentSkin() = skin;
    main.lookAndFeel.applyColours();
    main.sendLookAndFeelChange();
    main.showPage (MainComponent::ditchPage);
    const double cpuStart = cpuSeconds();
    const double start = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::printf ("%-10s %-8s timers only%44s core %5.1f %%\n", label, skin == VESK ? "VESK" : "ZANJARA", "",
                 100.0 * (cpuSeconds() - cpuStart) / wall);
    std::fflush (stdout);
}
} // namespace

int main (int argc, char** argv)
{
    double seconds = 10.0;
    for (int i = 1; i + 1 < argc; ++i)
        if (juce::String (argv[i]) == "--seconds")
            seconds = juce::jmax (0.5, juce::String (argv[i + 1]).getDoubleValue());

    const juce::ScopedJuceInitialiser_GUI juce;
    if (! vesk::test::windowsCanOpen())
    {
        std::fputs ("vesk-paint-bench: needs a display (run it under xvfb-run)\n", stderr);
        return 2;
    }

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
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        std::printf ("window paint at 30 frames a second, %.1f s per run, %d x %d\n", seconds, main.getWidth(), main.getHeight());
        for (const auto& scene : kScenes)
            for (const auto skin : { ZANJARA, VESK })
                measure (main, scene, skin, seconds);
        for (const auto skin : { ZANJARA, VESK })
            atRest (main, skin, seconds, "at rest");
        // Last: it replaces the rig.
        ditchPlaying (main, engine, seconds);
        main.removeFromDesktop();
    }
    return 0;
}
