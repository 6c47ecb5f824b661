/*
 * Checks that the mixer page asks for enough repainting. A list of changes is made to one page,
 * each followed by a tick and a repaint of the areas the page asked for, and the kept picture is
 * compared with a fresh paint of the whole. The picture must also differ from the one before, so a
 * change that never shows fails too. The run is repeated at three device scales, where edges can
 * fall between pixels.
 */
#include "MixerFixture.h"
#include "support/RepaintedScreen.h"
#include <functional>

using namespace vesk;
using namespace vesk::test;

namespace
{
/** THE MIXER kept on a screen that repaints only what the page asks for, at a device scale. */
struct MixerRepaints : MixerPage, ::testing::WithParamInterface<float>
{
    // The rig is complete before page() builds the view. The engine's clock reads now, so a scene
    // crossing advances when the test moves it and not with real time.
    MixerRepaints()
    {
        bell = add ("VESK BELL");
        drone = add ("VESK DRONE");
        gain = add ("VESK GAIN", true);
        engine.setSend (bell, gain, 0.3f, true);
        engine.undoManager.clearUndoHistory();
        engine.msNow = [this] { return now; };
        page().setLookAndFeel (&look);
        page().setVisible (true);
        tick();
    }

    ~MixerRepaints() override { page().setLookAndFeel (nullptr); }

    juce::String sendGate() const { return engine.findGate (rig::kAudio, "field:" + bell, "field:" + gain)[rig::uid].toString(); }

    juce::String bell, drone, gain;
    double now = 1.0e9;
};

// The scan covers the size of a. Outside b, getPixelAt gives a transparent colour, so a missing
// part of a painted picture counts as a difference.
bool differ (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return true;
    return false;
}
} // namespace

TEST_P (MixerRepaints, EveryChangeShowsAtTheNextRepaintAndLeavesNothingStale)
{
    RepaintedScreen screen (page(), GetParam());

    struct Change
    {
        const char* what;
        std::function<void (MixerRepaints&)> make;
    };
    // The changes build on each other in this order: the falling meter starts from the top set
    // just before it, and the rescan finds the product lost one entry earlier. Moved elsewhere,
    // such an entry could have nothing to show.
    const Change changes[] = {
        { "a level", [] (MixerRepaints& t) { t.engine.setFieldLevel (t.bell, 0.4f, true); } },
        { "a pan", [] (MixerRepaints& t) { t.engine.setFieldPan (t.bell, -0.6f, true); } },
        { "a send turned", [] (MixerRepaints& t) { t.engine.setSend (t.bell, t.gain, 0.7f, true); } },
        { "the send closed", [] (MixerRepaints& t) { t.engine.setGateOn (t.sendGate(), false); } },
        { "MUTE", [] (MixerRepaints& t) { t.engine.setFieldMute (t.bell, true); } },
        { "SOLO", [] (MixerRepaints& t) { t.engine.setFieldSolo (t.drone, true); } },
        { "OFF", [] (MixerRepaints& t) { t.engine.setFieldOn (t.bell, false); } },
        { "the master", [] (MixerRepaints& t) { t.engine.setMasterLevel (0.5f, true); } },
        { "a meter at the top", [] (MixerRepaints& t)
          {
              // The meter is written past the page's own code, so the repaint has to be asked for
              // by hand.
              t.strip (1).meter = 2.0f;
              t.strip (1).repaint();
          } },
        { "the meter falling at the tick", [] (MixerRepaints&) {} },
        { "a macro turned", [] (MixerRepaints& t) { t.engine.setMacro (1, 0.6f, true); } },
        { "the macro named", [] (MixerRepaints& t) { t.engine.macroTree (1, false).setProperty (rig::name, "SWELL", nullptr); } },
        { "a product not on this computer", [] (MixerRepaints& t)
          { t.engine.field (t.drone).setProperty (rig::product, "VESK NOWHERE", nullptr); } },
        { "the product found by a rescan", [] (MixerRepaints& t)   // no rig change at all
          {
              // Neither line touches the rig tree, so no listener fires. The page has to notice at
              // its tick that the product is known now.
              t.maker.list.push_back (TestMaker::info ("VESK NOWHERE", "INSTRUMENT"));
              t.engine.loadReasons.clear();
          } },
        { "a scene crossing", [] (MixerRepaints& t)
          {
              t.engine.storeScene (1);
              t.engine.setFieldLevel (t.bell, 1.1f, true);
              t.engine.setFieldPan (t.gain, 0.8f, true);
              t.engine.setSend (t.bell, t.gain, 0.1f, true);
              t.engine.setMasterLevel (1.2f, true);
              t.tick();   // the stored scene (a child added) rebuilds the strips
              t.engine.recallScene (1, 1.0);
              // The recall starts the crossing, the clock moves on by 1000 ms, and the engine's
              // timer then writes the values reached by that time.
              t.now += 1000.0;
              t.engine.timerCallback();
          } },
        { "the other skin", [] (MixerRepaints& t)
          {
              zanjara::currentSkin() = zanjara::VESK;
              t.page().sendLookAndFeelChange();
          } },
        { "a narrower page", [] (MixerRepaints& t) { t.page().setSize (900, 560); } },
    };

    for (const auto& change : changes)
    {
        // Copies of a juce::Image share their pixels. Without createCopy the repaint would alter
        // this picture as well, and differ would find nothing.
        const auto before = screen.image().createCopy();
        change.make (*this);
        tick();
        screen.repaint();
        EXPECT_TRUE (screen.staleAgainstAFreshPaint().isEmpty()) << change.what << ": stale at " << screen.staleAgainstAFreshPaint().toString();
        EXPECT_TRUE (differ (before, screen.image())) << change.what << " shows";
    }
}

// A test name may not hold a dot, so the scale is given in percent: 0.85 becomes x85.
INSTANTIATE_TEST_SUITE_P (Scales, MixerRepaints, testing::Values (1.0f, 0.85f, 1.3f),
                          [] (const auto& info) { return "x" + std::to_string (juce::roundToInt (info.param * 100.0f)); });
