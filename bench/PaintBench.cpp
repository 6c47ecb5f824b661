// Paint cost of the main window: the whole window repainted at 30 frames a second for 10 s (or
// --seconds N) under a display, in each skin and on each page listed below. Prints the paint time
// per frame (mean, 95th percentile, worst) and the share of one core the process used meanwhile,
// timers and all; then, for comparison, the share of one core with only the window's own timers
// repainting what they repaint; then THE MIXER with a 64-field rig playing (MixerPaint.cpp).
// Run it under Xvfb: xvfb-run -a -s "-screen 0 1280x800x24" build/bench/vesk-paint-bench

#include "CpuTime.h"
#include "MixerPaint.h"
#include "support/Display.h"
#include "support/TestDoubles.h"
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
};

// One line per page to measure.
const Scene kScenes[] = {
    { "THE DITCH", [] (MainComponent& m) { m.showPage (MainComponent::ditchPage); } },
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
    };

    Runs (MainComponent& m, double s) : main (m), seconds (s)
    {
        for (const auto& scene : kScenes)
            for (const auto skin : { ZANJARA, VESK })
                runs.push_back ({ &scene, skin });
        for (const auto skin : { ZANJARA, VESK })
            runs.push_back ({ nullptr, skin });
        begin();
        startTimer (33);
    }

    void timerCallback() override
    {
        const auto& run = runs[index];
        if (run.scene != nullptr)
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
            juce::MessageManager::getInstance()->stopDispatchLoop();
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
        if (run.scene == nullptr)
        {
            std::printf ("at rest    %-8s timers only%44s core %5.1f %%\n", skinName, "", share);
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

        std::printf ("window paint at 30 frames a second, %.1f s per run, %d x %d\n", seconds, main.getWidth(), main.getHeight());
        Runs runs (main, seconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        main.removeFromDesktop();
    }
    mixerFigures (seconds);
    return 0;
}
