// Part of the paint benchmark: THE MIXER with a 64-field rig playing. The whole window on the
// mixer page, the engine run on a thread of its own at the pace of 512-sample blocks at 48 kHz
// with a swelling signal coming in, so every meter moves. Prints, per skin: the page's 33 ms tick
// (meters taken and their areas repainted), the engine's and the page's 33 ms ticks while a scene
// crosses over (every level, pan and send blended, the strips refreshed, what they repaint
// painted), apart from the crossing's last tick (the whole change written again as one undo
// step) and with the worst of all, the scene bar's 50 ms repaint, and the share of one core the
// message thread used, once with the mix at rest and once crossing.

#include "CpuTime.h"
#include "MixerPaint.h"
#include "mixer/MixerView.h"
#include "mixer/SceneBar.h"
#include "support/TestDoubles.h"
#include "window/ZanjaraMain.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vesk::zanjara;

namespace
{
constexpr int kPlain = 60, kReturns = 4;

/** 60 effects fed from the inputs, each sending to 4 shared returns: 64 strips, 364 gates. */
void buildRig (Engine& engine)
{
    using vesk::test::TestMaker;
    juce::StringArray returns;
    for (int r = 0; r < kReturns; ++r)
    {
        const auto uid = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        engine.field (uid).setProperty (rig::ret, true, nullptr);
        returns.add (uid);
    }
    for (int i = 0; i < kPlain; ++i)
    {
        const auto uid = engine.addField (TestMaker::info ("VESK GAIN", "EFFECT"));
        engine.addGate (rig::kAudio, "in:1", "field:" + uid);
        engine.setFieldLevel (uid, 0.3f + 0.01f * (float) i, true);
        for (const auto& r : returns)
            engine.setSend (uid, r, 0.2f, true);
    }
    engine.sync();
    engine.undoManager.clearUndoHistory();
}

const char* skinName (Skin skin) { return skin == VESK ? "VESK" : "ZANJARA"; }

struct Figures
{
    std::vector<double> ms;

    double worst() const { return ms.empty() ? 0.0 : *std::max_element (ms.begin(), ms.end()); }

    void print (const char* what, Skin skin)
    {
        if (ms.empty())
        {
            std::printf ("%-38s %-8s none measured\n", what, skinName (skin));
            return;
        }
        std::sort (ms.begin(), ms.end());
        double sum = 0;
        for (auto m : ms)
            sum += m;
        std::printf ("%-38s %-8s n %5zu  ms mean %7.3f  p95 %7.3f  worst %7.3f\n", what, skinName (skin), ms.size(),
                     sum / (double) ms.size(), ms[(size_t) ((double) ms.size() * 0.95)], ms.back());
        std::fflush (stdout);
    }
};

template <typename Work>
double timed (Work&& work)
{
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - t0;
}

/** Prints the message thread's share of a core while the window's own timers run for that long. */
void printCoreShare (const char* what, Skin skin, double seconds)
{
    const double cpu0 = cpuSeconds (RUSAGE_THREAD);
    const double t0 = juce::Time::getMillisecondCounterHiRes();
    juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
    const double wall = (juce::Time::getMillisecondCounterHiRes() - t0) / 1000.0;
    std::printf ("%-38s %-8s core %5.1f %%\n", what, skinName (skin), 100.0 * (cpuSeconds (RUSAGE_THREAD) - cpu0) / wall);
    std::fflush (stdout);
}

void run (MainComponent& main, Engine& engine, Skin skin, double seconds)
{
    currentSkin() = skin;
    main.lookAndFeel.applyColours();
    main.sendLookAndFeelChange();
    main.mixer->rebuild();
    auto* peer = main.getPeer();
    auto& page = *main.mixer;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    peer->performAnyPendingRepaintsNow();

    // The ticks are timed one by one with the timers stopped; between them the message loop runs,
    // so the display acknowledges each paint (else the next one is skipped, not measured).
    page.stopTimer();
    main.sceneBar->stopTimer();
    engine.stopTimer();
    auto between = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (33); };

    const int ticks = (int) (seconds * 1000.0 / 33.0);
    {
        Figures tick;
        for (int i = 0; i < ticks; ++i)
        {
            tick.ms.push_back (timed ([&] {
                page.timerCallback();
                peer->performAnyPendingRepaintsNow();
            }));
            between();
        }
        tick.print ("mixer tick, meters and their areas", skin);
    }

    // Scenes 1 and 2 apart in every value; crossing one bar back and forth.
    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
        engine.setFieldPan (f[rig::uid].toString(), -0.5f, true);
    engine.storeScene (1);
    for (const auto& f : engine.rigTree.getChildWithName (rig::FIELDS))
        engine.setFieldPan (f[rig::uid].toString(), 0.5f, true);
    for (const auto& g : engine.rigTree.getChildWithName (rig::GATES))
        engine.setGateAmount (g[rig::uid].toString(), 0.6f, true);
    engine.storeScene (2);
    engine.rigTree.setProperty (rig::tempo, 240.0, nullptr);   // a bar in one second
    page.timerCallback();   // the rebuild a stored scene asks for (a child added) is no crossing's

    {
        // A recall waits for the next bar line before it crosses: those ticks are no crossing's.
        Figures crossing, last, bar;
        int slot = 1;
        for (int i = 0; i < ticks; ++i)
        {
            if (engine.pendingScene == 0)
            {
                engine.recallScene (slot, 1.0);
                slot = 3 - slot;
            }
            const bool waited = engine.sceneStartBeat >= 0.0;
            const double ms = timed ([&] {
                engine.timerCallback();
                page.timerCallback();
                peer->performAnyPendingRepaintsNow();
            });
            if (engine.pendingScene == 0)
                last.ms.push_back (ms);
            else if (! waited || engine.sceneStartBeat < 0.0)
                crossing.ms.push_back (ms);
            between();
            if (i % 3 == 0)
            {
                bar.ms.push_back (timed ([&] {
                    main.sceneBar->timerCallback();
                    peer->performAnyPendingRepaintsNow();
                }));
                between();
            }
        }
        crossing.print ("crossing tick, engine and mixer", skin);
        last.print ("crossing's last tick, one undo step", skin);
        std::printf ("%-38s %-8s ms %7.3f\n", "worst crossing tick", skinName (skin), juce::jmax (crossing.worst(), last.worst()));
        bar.print ("scene bar 50 ms repaint", skin);
    }

    engine.stopSceneRecall();
    page.startTimer (33);
    main.sceneBar->startTimer (50);
    engine.startTimer (33);
    printCoreShare ("message thread, mix at rest", skin, seconds);
    engine.recallScene (1, 8.0);   // 8 bars: crossing for the whole run
    printCoreShare ("message thread, crossing 8 bars", skin, seconds);
    engine.stopSceneRecall();
    std::fflush (stdout);
}
} // namespace

void mixerFigures (double seconds)
{
    // Every figure here needs the message loop: the display's replies let the next paint happen,
    // and the timers run in it. A loop once stopped never runs again (each later run returns at
    // once), so nothing here would be a measurement.
    if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
    {
        std::printf ("THE MIXER: not measured, the message loop was stopped before\n");
        return;
    }

    vesk::test::TestMaker maker;
    vesk::test::TestPortHub hub;
    Engine engine (maker, hub);
    engine.prepareFor (48000.0);
    buildRig (engine);
    engine.clock.playRequest.store (1);

    // The audio thread: one block every 10.7 ms; what comes in swells and fades twice a second, so
    // every meter moves on every tick, as with music.
    std::atomic<bool> playing { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        auto next = juce::Time::getMillisecondCounterHiRes();
        for (int block = 0; playing.load(); ++block)
        {
            const float swell = 0.05f + 0.25f * (0.5f + 0.5f * std::sin ((float) block * 0.1227f));
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), swell, 512);
            engine.processBlock (buffer, midi);
            midi.clear();
            next += 512.0 * 1000.0 / 48000.0;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0)
                juce::Thread::sleep ((int) wait);
        }
    });

    {
        MainComponent main (engine, {});
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);
        main.setTopLeftPosition (0, 0);
        main.showPage (MainComponent::mixerPage);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        std::printf ("THE MIXER, %d strips (%d returns), %d gates, playing; %.1f s per run, window %d x %d\n",
                     (int) main.mixer->strips.size(), kReturns, engine.rigTree.getChildWithName (rig::GATES).getNumChildren(),
                     seconds, main.getWidth(), main.getHeight());
        for (const auto skin : { ZANJARA, VESK })
            run (main, engine, skin, seconds);
        main.removeFromDesktop();
    }
    playing.store (false);
    audio.join();
}
