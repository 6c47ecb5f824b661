/*
 * Drives a RiverView page over a test engine and checks what the page shows and what it writes.
 * Most tests follow one path: a simulated click, drag or typed value goes into a widget, then the
 * rig tree and the newest undo label are read back. Changes made behind the page, in the port
 * lists or the rig tree, show only once the view's timerCallback has run, so the tests call it by
 * hand. The fixture has no audio device manager; the last test brings one of its own and opens a
 * JACK dummy server that it starts as a child process.
 */
#include "pages/RiverView.h"
#include "unit/pages/PageTesting.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk::zanjara;
using namespace vesk::test;

namespace
{
struct RiverFixture : ::testing::Test
{
    // The view is already built when this body runs, so clearing here leaves the history empty and
    // steps() counts only what the test itself does.
    RiverFixture()
    {
        engine.undoManager.clearUndoHistory();
        view.setSize (1128, 592);
    }

    // Looks the row up afresh on each call. A tick may rebuild the rows, so call it again after
    // one rather than keeping the reference.
    ui::RiverView::Row& in (int i) { return *view.ins[(size_t) i]; }
    ui::RiverView::Row& out (int i) { return *view.outs[(size_t) i]; }
    int steps() const { return entries (engine.undoManager); }
    juce::String lastStep() const { return lastLabel (engine.undoManager); }

    // Has to stay the first member: the three references below point into it, and the view,
    // declared last, is built from the engine and destroyed before it.
    ReadyEngine ready { { "KEYS", "CLOCKBOX" }, { "SYNTH", "DRUMS" } };
    TestMaker& maker = ready.maker;
    TestPortHub& hub = ready.hub;
    Engine& engine = ready.engine;
    int rescans = 0;
    ui::RiverView view { engine, nullptr, {}, [this] { ++rescans; } };
};
} // namespace

TEST_F (RiverFixture, FourPanelsShareThePage)
{
    // The panels keep 2 pixels to the page's edge and 12 between each other. Across: 2 + 424 + 12
    // = 438, 438 + 364 + 12 = 814, and 814 + 364 = 1178, which is 1180 - 2. Down the right column:
    // 2 + 338 + 12 = 352, and 352 + 246 = 598.
    view.setSize (1180, 600);
    EXPECT_EQ (view.interfaceArea, juce::Rectangle<int> (2, 2, 424, 596));
    EXPECT_EQ (view.inArea, juce::Rectangle<int> (438, 2, 364, 596));
    EXPECT_EQ (view.outArea, juce::Rectangle<int> (814, 2, 364, 338));
    EXPECT_EQ (view.productsArea, juce::Rectangle<int> (814, 352, 364, 246));

    // The first row of each port panel: keys from the right, LATE before them.
    EXPECT_EQ (in (0).on->getBounds(), juce::Rectangle<int> (438 + 364 - 12 - 150 + 1, 44 + 3, 62, 20));
    EXPECT_EQ (in (0).extra->getBounds(), juce::Rectangle<int> (438 + 364 - 12 - 80 + 1, 47, 78, 20));
    EXPECT_EQ (out (0).late->getBounds(), juce::Rectangle<int> (814 + 364 - 12 - 224 + 2, 47, 70, 20));
    // The name ends where the 224 pixels of controls begin: 826 + 116 = 942, and the LATE slider
    // starts 2 pixels further on, at 944.
    EXPECT_EQ (out (0).bounds, juce::Rectangle<int> (826, 44, 340 - 224, 26));
    EXPECT_EQ (in (1).on->getY(), 44 + 30 + 3);
    EXPECT_EQ (view.lookahead.getBounds(), juce::Rectangle<int> (826 + 150, 340 - 12 - 24, 340 - 150, 24));
    EXPECT_EQ (view.clockButton.getBounds(), juce::Rectangle<int> (450, 600 - 2 - 12 - 28, 180, 28));
    EXPECT_EQ (view.rescanButton.getBounds(), juce::Rectangle<int> (826, 600 - 2 - 12 - 28, 230, 28));

    view.setSize (10, 10);   // too small for anything: no negative sizes
    EXPECT_GE (view.productsArea.getWidth(), 0);
    EXPECT_GE (view.lookahead.getWidth(), 0);
}

TEST_F (RiverFixture, RowsShowThePortsAsTheRigKeepsThem)
{
    ASSERT_EQ (view.ins.size(), 2u);
    ASSERT_EQ (view.outs.size(), 2u);
    EXPECT_TRUE (in (0).on->getToggleState());   // an input without a PORT is on
    EXPECT_FALSE (in (0).extra->getToggleState());
    EXPECT_FALSE (out (0).on->getToggleState());   // an output without one is off
    EXPECT_FALSE (out (0).extra->getToggleState());
    EXPECT_EQ (out (0).late->getValue(), 0.0);
    // Only outputs have a LATE slider, so code that walks the input rows must expect null here.
    EXPECT_EQ (in (1).late, nullptr);
    // Building the page only reads the rig; a write made while filling the rows would show up as
    // an undo step.
    EXPECT_EQ (steps(), 0);
}

TEST_F (RiverFixture, OnKeysSwitchPortsAndFollowGoesToOnePort)
{
    click (*in (0).on, centreOf (*in (0).on));
    EXPECT_FALSE (engine.portOn ("in", "KEYS"));
    EXPECT_EQ (lastStep(), "MIDI IN KEYS OFF");
    click (*out (1).on, centreOf (*out (1).on));
    EXPECT_TRUE (engine.portOn ("out", "DRUMS"));
    EXPECT_EQ (lastStep(), "MIDI OUT DRUMS ON");

    click (*in (0).extra, centreOf (*in (0).extra));
    EXPECT_EQ (engine.rigTree[rig::follow].toString(), "KEYS");
    EXPECT_EQ (lastStep(), "CLOCK: FOLLOW KEYS");
    // The FOLLOW keys take up the rig's state at a tick, so one runs before the next key is
    // pressed, and another before the toggles are compared.
    view.timerCallback();
    click (*in (1).extra, centreOf (*in (1).extra));
    EXPECT_EQ (engine.rigTree[rig::follow].toString(), "CLOCKBOX");
    EXPECT_EQ (lastStep(), "CLOCK: FOLLOW CLOCKBOX");
    view.timerCallback();
    EXPECT_FALSE (in (0).extra->getToggleState());
    EXPECT_TRUE (in (1).extra->getToggleState());

    click (*in (1).extra, centreOf (*in (1).extra));   // the followed port's FOLLOW gives the time back
    EXPECT_EQ (engine.rigTree[rig::follow].toString(), "");
    EXPECT_EQ (lastStep(), "CLOCK: THE RIG'S OWN");

    engine.setFollow ("KEYS");
    // The follow was set on the engine and no tick has run since, so the button must clear it
    // whatever the page showed last.
    click (view.clockButton, centreOf (view.clockButton));
    EXPECT_EQ (engine.rigTree[rig::follow].toString(), "");
    EXPECT_EQ (lastStep(), "CLOCK: THE RIG'S OWN");
}

TEST_F (RiverFixture, ClockOnSwitchesAPortOnAndClockOffLeavesItOn)
{
    click (*out (0).extra, centreOf (*out (0).extra));
    EXPECT_TRUE (engine.portClock ("SYNTH"));
    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    // Switching the clock on also switched the port on, yet both belong to one step, so a single
    // undo takes them back together.
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "CLOCK TO SYNTH ON");

    view.timerCallback();
    click (*out (0).extra, centreOf (*out (0).extra));
    EXPECT_FALSE (engine.portClock ("SYNTH"));
    EXPECT_TRUE (engine.portOn ("out", "SYNTH"));
    EXPECT_EQ (lastStep(), "CLOCK TO SYNTH OFF");

    // Two clicks made two steps: the first undo brings the clock back on, the second removes what
    // the first click created.
    engine.undoManager.undo();
    engine.undoManager.undo();   // the PORT made by the first click goes with it
    EXPECT_EQ (engine.rigTree.getChildWithName (rig::PORTS).getNumChildren(), 0);
}

TEST_F (RiverFixture, LookaheadDragWritesOnceAtTheEnd)
{
    auto& s = view.lookahead;
    // The value is written when stroke's Hand goes out of scope and releases the button. The ten
    // moves before that change only the slider, which is why one step is expected and not ten.
    stroke (s, { (float) s.getPositionOfValue (0.0), 12.0f }, { (float) s.getPositionOfValue (40.0), 12.0f }, 10);
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::lookahead], s.getValue());
    // The drag ends at a pixel position, so the value may miss 40 by a little. The label cuts the
    // fraction off, hence the int cast below.
    EXPECT_NEAR (s.getValue(), 40.0, 1.0);
    EXPECT_EQ (steps(), 1);
    EXPECT_EQ (lastStep(), "LOOKAHEAD " + juce::String ((int) s.getValue()) + " ms");
}

// A box may be up to 200 ms late (the hardware dialog takes more than 100): the slider reaches it.
TEST_F (RiverFixture, LookaheadReachesTheEnginesLimit)
{
    EXPECT_EQ (view.lookahead.getMaximum(), 200.0);
    typeInto (view.lookahead, "150");
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::lookahead], 150.0);
    EXPECT_EQ (lastStep(), "LOOKAHEAD 150 ms");

    auto& s = view.lookahead;
    // Ends 50 pixels beyond the slider's right edge, so the value must stop at the maximum.
    stroke (s, { (float) s.getPositionOfValue (150.0), 12.0f }, { (float) s.getWidth() + 50.0f, 12.0f }, 4);
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::lookahead], 200.0);

    // Passing no undo manager makes this a change from outside the page, which the slider takes up
    // at the next tick.
    engine.rigTree.setProperty (rig::lookahead, 180.0, nullptr);
    view.timerCallback();
    EXPECT_EQ (s.getValue(), 180.0);
}

// The followed clock writes the tempo into the rig every 33 ms; each write marks the page for a
// rebuild. A slider in the hand stays the same slider, with the value the hand gave it.
TEST_F (RiverFixture, ASliderInTheHandSurvivesTheFollowedTempo)
{
    engine.setFollow ("KEYS");
    view.timerCallback();
    // Kept as a bare pointer to prove that the slider is the same object after the ticks. The Hand
    // below holds a reference to it too, so a rebuild during the drag would leave both dangling.
    auto* late = out (0).late.get();
    const auto from = juce::Point<float> ((float) late->getPositionOfValue (0.0), 10.0f);
    const auto to = juce::Point<float> ((float) late->getPositionOfValue (30.0), 10.0f);
    auto& look = view.lookahead;
    const auto lookFrom = juce::Point<float> ((float) look.getPositionOfValue (0.0), 12.0f);
    const auto lookTo = juce::Point<float> ((float) look.getPositionOfValue (60.0), 12.0f);

    Hand hand (*late, from);
    hand.dragTo (to);
    Hand other (look, lookFrom);
    other.dragTo (lookTo);
    const double held = late->getValue(), heldLook = look.getValue();
    for (int tick = 0; tick < 4; ++tick)
    {
        // Gives 123, 126, 129 and 132, a new tempo each time, so every engine tick has a change to
        // write. The engine must tick before the view, or the view would not see that write in the
        // same round.
        engine.clock.tempo.store (120.0 + 3.0 * (tick + 1));
        engine.timerCallback();   // the write-back
        view.timerCallback();
    }
    hub.outs.add ("NEWBOX");   // a port plugged in mid-drag waits for the release
    view.timerCallback();

    // The hub has three outputs by now, but the rows still show two while a slider is held.
    ASSERT_EQ (view.outs.size(), 2u);
    EXPECT_EQ (out (0).late.get(), late);
    EXPECT_EQ (late->getValue(), held);
    EXPECT_EQ (look.getValue(), heldLook);
    EXPECT_EQ (engine.portLate ("SYNTH"), 0.0);   // nothing written yet

    hand.release();
    other.release();
    EXPECT_DOUBLE_EQ (engine.portLate ("SYNTH"), held);
    EXPECT_DOUBLE_EQ ((double) engine.rigTree[rig::lookahead], heldLook);
    // The labels run oldest first: 0 is the follow set at the start, 1 the LATE released first, 2
    // the lookahead. The tempo writes add no step in between.
    EXPECT_EQ (stepLabels (engine.undoManager)[1], "SYNTH LATE " + juce::String (held, 1) + " ms");

    // With both sliders released the postponed rebuild happens: NEWBOX gets its row, and SYNTH's
    // new slider takes its value from the rig.
    view.timerCallback();
    EXPECT_EQ (view.outs.size(), 3u);
    EXPECT_DOUBLE_EQ (out (0).late->getValue(), held);
}

TEST_F (RiverFixture, ValuesFromADamagedRigFileShowAsTheirDefaults)
{
    // A slider given NaN never settles: the window would spin for good.
    engine.setPortLate ("SYNTH", 20.0);
    for (const char* damaged : { "nan", "inf", "-inf" })
    {
        SCOPED_TRACE (damaged);
        engine.rigTree.setProperty (rig::lookahead, damaged, nullptr);
        // Child 0 is SYNTH's entry, which exists only because setPortLate was called above; a
        // fresh rig has no PORT children.
        engine.rigTree.getChildWithName (rig::PORTS).getChild (0).setProperty (rig::late, damaged, nullptr);
        view.timerCallback();
        EXPECT_EQ (view.lookahead.getValue(), 0.0);
        EXPECT_EQ (out (0).late->getValue(), 0.0);
    }
}

TEST_F (RiverFixture, PortsPluggedInOrReorderedAppearAtTheNextTick)
{
    hub.ins.add ("PADS");
    view.timerCallback();
    ASSERT_EQ (view.ins.size(), 3u);
    EXPECT_EQ (in (2).name, "PADS");

    // The same three names in another order: comparing only the number of ports would miss this
    // change.
    hub.ins = { "PADS", "KEYS", "CLOCKBOX" };
    view.timerCallback();
    EXPECT_EQ (in (0).name, "PADS");

    hub.outs.clear();
    view.timerCallback();
    EXPECT_TRUE (view.outs.empty());
}

TEST_F (RiverFixture, LateWritesThePortSetting)
{
    typeInto (*out (1).late, "12.5");
    EXPECT_DOUBLE_EQ (engine.portLate ("DRUMS"), 12.5);
    // LATE keeps one decimal in its label, unlike the lookahead, which shows whole milliseconds.
    EXPECT_EQ (lastStep(), "DRUMS LATE 12.5 ms");
    EXPECT_EQ (steps(), 1);
}

TEST_F (RiverFixture, RescanAsksTheApplicationAndRebuilds)
{
    maker.list.push_back (TestMaker::info ("VESK NEWONE", "EFFECT"));
    hub.ins.add ("PADS");
    click (view.rescanButton, centreOf (view.rescanButton));
    EXPECT_EQ (rescans, 1);
    // No tick was run, so the new row comes from the click itself.
    EXPECT_EQ (view.ins.size(), 3u);
}

TEST_F (RiverFixture, PanelsNoticesClockLineAndProductsInBothSkins)
{
    // Empty lists bring up the notices for missing ports, and following a port that is absent
    // still has to show the clock line as following.
    hub.ins.clear();
    hub.outs.clear();
    engine.setFollow ("GONEBOX");   // followed, but not plugged in
    view.setSize (1180, 600);
    view.timerCallback();

    for (auto skin : { ZANJARA, VESK })
    {
        // Lives for one pass of the loop, so the earlier skin is back even when a check fails.
        SkinFor shown (skin);
        const auto& p = getPalette (skin);
        // Painted over an opaque background because near() rejects any pixel that is not close to
        // fully opaque.
        const auto image = snapshotOver (view, p.p0);
        const auto dim = vesk::legible::reach (p.p7, p.p1, 5.0f);
        auto inner = view.inArea.reduced (14);
        // "NO MIDI PORTS COMING IN..." in the notice line, the clock line in gold while following.
        EXPECT_TRUE (hasColourNear (image, { view.inArea.getX() + 14, view.inArea.getY() + 44, 200, 16 }, dim));
        EXPECT_TRUE (hasColourNear (image, { inner.getX(), inner.getBottom() - 48, 200, 14 }, p.p10));
        // The fixture passes no device manager, so this panel shows a notice in place of the
        // selector.
        EXPECT_TRUE (hasColourNear (image, { view.interfaceArea.getX() + 14, view.interfaceArea.getY() + 44, 200, 16 }, dim));
        // Three to a row: GAIN (an effect, third) in water, SHIFTER (a MIDI tool, fifth) in gold.
        auto list = view.productsArea.reduced (14);
        list.removeFromTop (30 + 14 + 4);
        // 364 - 28 = 336 pixels make three columns of 112, with rows 14 high. The third product is
        // row 0, column 2; the fifth is row 1, column 1.
        const int cw = list.getWidth() / 3;
        EXPECT_TRUE (hasColourNear (image, { list.getX() + 2 * cw, list.getY(), cw - 4, 14 }, p.p9));
        EXPECT_TRUE (hasColourNear (image, { list.getX() + cw, list.getY() + 14, cw - 4, 14 }, p.p10));
        // The sixth cell must not show this colour. The wider tolerance of 40 makes the check
        // stricter, as even a rough match fails it.
        EXPECT_FALSE (hasColourNear (image, { list.getX() + 2 * cw, list.getY() + 14, cw - 4, 14 }, p.p8, 40));
    }
}

TEST_F (RiverFixture, KeysLightTheirLedWhenOn)
{
    view.setSize (1180, 600);
    const auto& p = getPalette (currentSkin());
    auto& key = *in (0).on;   // KEYS is on
    const auto lit = snapshot (key);
    // The sample point, 11 pixels in at half height, lies on the LED. KEYS is on and SYNTH off by
    // default, so no click is needed.
    EXPECT_TRUE (near (lit.getPixelAt (11, key.getHeight() / 2), p.p10));
    auto& off = *out (0).on;
    const auto dark = snapshot (off);
    EXPECT_TRUE (near (dark.getPixelAt (11, off.getHeight() / 2), p.p3.brighter (0.2f)));
}

namespace
{
/** A JACK dummy server of the test's own. It is stopped with SIGTERM and waited for: a server
    that does not leave cleanly keeps its place in JACK's machine-wide list of eight servers. */
struct JackDummy
{
    // Starts the server and points this process's JACK clients at it. It returns without waiting
    // for the server to accept clients, so callers have to poll for that.
    explicit JackDummy (const juce::File& jackd)
    {
        const auto exe = jackd.getFullPathName().toStdString();
        std::vector<std::string> args { exe, "--no-realtime", "-n", name.toStdString(), "-d", "dummy", "-r", "48000",
                                        "-p", "512", "-C", "2", "-P", "2" };
        // posix_spawn wants mutable char pointers ending in a null. They point into the strings of
        // args, which therefore must not change or go away before the call.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, 2, "/dev/null", O_WRONLY, 0);
        // The content of pid is unspecified after a failed spawn; -1 makes running() return false
        // and keeps the destructor from signalling anything.
        if (posix_spawn (&pid, exe.c_str(), &quiet, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&quiet);
        // The first variable names the server a client connects to by default; the second stops
        // the JACK library from launching one itself when it finds none.
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
    }

    ~JackDummy()
    {
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
        if (! running())
            return;   // gone already: its id may be another process's by now
        ::kill (pid, SIGTERM);
        // Up to 100 waits of 50 ms, so about five seconds to leave cleanly before SIGKILL.
        for (int i = 0; i < 100 && running(); ++i)
            juce::Thread::sleep (50);
        if (running())
        {
            ::kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    /** Reaps the server once it has ended, so its id is never signalled afterwards. */
    bool running()
    {
        // With WNOHANG, waitpid returns 0 while the child still runs and its id once it has ended.
        // The pid > 0 test matters because waitpid with -1 would reap any child of the process.
        if (pid > 0 && waitpid (pid, nullptr, WNOHANG) == pid)
            pid = -1;
        return pid > 0;
    }

    // The process id keeps test runs going on at the same time from claiming the same server name.
    juce::String name { "vesk-river-" + juce::String ((int) getpid()) };
    pid_t pid = -1;
};
} // namespace

// The selector over JUCE's own device types, here opening a JACK dummy server.
TEST (RiverDevices, TheSelectorOffersTheDeviceTypesAndOpensJack)
{
    const juce::File jackd ("/usr/bin/jackd");
    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    JackDummy jack (jackd);
    ASSERT_TRUE (jack.running());

    // Declared after the server, so it is destroyed first and no device outlives the server it is
    // connected to.
    juce::AudioDeviceManager devices;
    juce::AudioIODeviceType* jackType = nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            jackType = type;
    ASSERT_NE (jackType, nullptr);

    // Until the server is up: a device type lists only what its last scan found.
    for (int attempt = 0; attempt < 80 && jack.running() && jackType->getDeviceNames().isEmpty(); ++attempt)
    {
        // At most 80 rounds of 250 ms, about 20 seconds; the loop also ends early if the server
        // dies.
        juce::Thread::sleep (250);
        jackType->scanForDevices();
    }
    // Chosen before initialise, so that the default device is opened from the JACK type and not
    // from another one.
    devices.setCurrentAudioDeviceType ("JACK", true);
    const auto error = devices.initialise (2, 2, nullptr, true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr) << error;
    EXPECT_EQ (devices.getCurrentAudioDeviceType(), "JACK");
    // Matches the -r 48000 given to the dummy server, a sign that the device really runs on it.
    EXPECT_EQ (devices.getCurrentAudioDevice()->getCurrentSampleRate(), 48000.0);

    ReadyEngine ready;
    ui::RiverView view { ready.engine, &devices, {}, {} };
    view.setSize (1180, 600);
    ASSERT_NE (view.selector, nullptr);
    // The selector sets its own height to what it shows.
    EXPECT_EQ (view.selector->getBounds().withHeight (544), juce::Rectangle<int> (14, 42, 400, 544));

    juce::StringArray offered;
    bool showsSystem = false;
    // The search goes through all levels, so boxes nested in the selector's inner panels count
    // too. Items are collected from every box, while "system" has to be the text a box currently
    // shows.
    for (auto* box : childrenOfType<juce::ComboBox> (*view.selector))
    {
        for (int i = 0; i < box->getNumItems(); ++i)
            offered.add (box->getItemText (i));
        showsSystem = showsSystem || box->getText() == "system";
    }
    EXPECT_TRUE (offered.contains ("ALSA")) << offered.joinIntoString (", ");
    EXPECT_TRUE (offered.contains ("JACK")) << offered.joinIntoString (", ");
    EXPECT_TRUE (showsSystem);
    devices.closeAudioDevice();
}
