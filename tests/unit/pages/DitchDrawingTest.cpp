/*
 * Checks the drawing of the ditch page by painting it into an image and reading pixels, once in
 * each of two skins. The fixture sets the skin and builds a small rig; a test then changes the
 * engine or the page's own state and paints again. Sample points come from the layout or from a
 * position part way along a gate, and expected colours are mixed from the palette in layers. Text
 * is checked by counting pixels near its colour, as single pixels of a letter are hard to predict.
 */
#include "DitchFixture.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Skin.h"

namespace vesk::test
{
namespace
{
using zanjara::Skin;

// Compares alpha too, which matters where nothing opaque lies behind a label. A failure prints
// both colours.
testing::AssertionResult near (juce::Colour got, juce::Colour want, int tolerance = 4)
{
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (d (got.getRed(), want.getRed()) <= tolerance && d (got.getGreen(), want.getGreen()) <= tolerance
        && d (got.getBlue(), want.getBlue()) <= tolerance && d (got.getAlpha(), want.getAlpha()) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << got.toDisplayString (true) << ", want " << want.toDisplayString (true);
}

/** BELL into GAIN into the main out, one card per column, both at y 256. */
class DitchDrawing : public Ditch, public testing::WithParamInterface<Skin>
{
protected:
    // The skin is set before a test paints anything, and settle() comes last, when the rig is
    // complete.
    void SetUp() override
    {
        Ditch::SetUp();
        zanjara::currentSkin() = GetParam();
        const auto rig = bellIntoGain (engine, [this] (const juce::String& name) { return add (name); });
        bell = rig.bell;
        gain = rig.gain;
        send = rig.send;
        toMain = rig.toMain;
        settle();
    }

    // The skin is global, so it is put back for the tests that follow.
    void TearDown() override
    {
        zanjara::currentSkin() = zanjara::ZANJARA;
        Ditch::TearDown();
    }

    const zanjara::Palette& p() const { return zanjara::getPalette (GetParam()); }
    // Water is the given colour at 0xb2 of 255, about 70 %, over the bed colour p3.
    juce::Colour water (juce::Colour c) const { return p().p3.overlaidWith (c.withAlpha ((juce::uint8) 0xb2)); }

    /** The pixel inside the sluice gauge of a gate. */
    juce::Colour gauge (const juce::String& uid)
    {
        // The sluice box sits half way along the gate. Each call paints the page anew, so it shows
        // the latest engine change.
        const auto m = onGate (uid, 0.5f);
        return snapshot (*page).getPixelAt ((int) std::floor (m.x) - 1, (int) std::floor (m.y));
    }

    juce::String bell, gain, send, toMain;
};
} // namespace

TEST_P (DitchDrawing, WaterBedAndSluiceGauge)
{
    // The send runs straight along y 294 between the cards: water over the bed.
    EXPECT_TRUE (near (snapshot (*page).getPixelAt (520, 293), water (p().p9)));
    EXPECT_TRUE (near (gauge (toMain), p().p9)) << "a full gauge in the water colour";

    // Closed, or open at amount 0: bed and dashes, an empty gauge.
    engine.setGateOn (toMain, false);
    EXPECT_TRUE (near (gauge (toMain), p().p3));
    engine.setGateOn (toMain, true);
    engine.setGateAmount (send, 0.0f, true);
    EXPECT_TRUE (near (gauge (send), p().p3));
    EXPECT_FALSE (near (snapshot (*page).getPixelAt (520, 293), water (p().p9))) << "no water at amount 0";
}

TEST_P (DitchDrawing, ABlockedGateRunsInTheRecColourAndTheLabelSaysWhy)
{
    // Set before the field is added, so that making it fails. The field and its gate to the main
    // out still exist, and the page can show the reason on them.
    maker.failing.add ("VESK DRONE");
    const auto drone = add ("VESK DRONE");
    const auto dead = engine.findGate (rig::kAudio, "field:" + drone, rig::kMain)[rig::uid].toString();
    settle();
    // Stops here if the gate isn't blocked, since the colour checks would then mean nothing.
    ASSERT_TRUE (engine.gateWhy (dead).isNotEmpty());
    const auto on = onGate (dead, 0.3f);
    // 0.3 keeps clear of the sluice box at 0.5. The tolerance of 40, against the usual 4, accepts
    // a rough match.
    EXPECT_TRUE (near (snapshot (*page).getPixelAt ((int) on.x, (int) on.y), water (p().p11), 40));

    // Its card: title and why-text in the REC colour.
    auto& c = card (drone);
    const auto image = snapshot (c);
    EXPECT_GT (pixelsLike (image, { 26, 6, c.getWidth() - 33, 18 }, p().p11), 10);
    EXPECT_GT (pixelsLike (image, { 14, 42, c.getWidth() - 40, 13 }, p().p11), 10);
}

TEST_P (DitchDrawing, HoverLabelOverTheSluice)
{
    page->hoverGate = toMain;
    const auto m = onGate (toMain, 0.5f);
    const auto text = juce::String ("100 %");
    // The label is centred on the gate's middle, with 12 px more than its text. The sample lies 2
    // px inside its left edge, before the letters start about 6 px in.
    const float w = zanjara::LookAndFeel::data (9.0f).getStringWidthFloat (text) + 12.0f;
    const auto backdrop = snapshot (*page).getPixelAt ((int) (m.x - w / 2.0f + 2.0f), (int) (m.y - 22.0f));
    EXPECT_TRUE (near (backdrop, p().p3.withAlpha ((juce::uint8) 0xd9), 6));

    page->hoverGate = {};
    EXPECT_FALSE (near (snapshot (*page).getPixelAt ((int) (m.x - w / 2.0f + 2.0f), (int) (m.y - 22.0f)),
                        p().p3.withAlpha ((juce::uint8) 0xd9), 6));
}

TEST_P (DitchDrawing, DotsMoveOnlyWhileTheTransportPlays)
{
    // The first dot sits on the spout at phase 0; one 18 px on is at x 486.
    const juce::Point<int> at (486, 293);
    const auto still = snapshot (*page).getPixelAt (at.x, at.y);
    engine.clock.playing = true;
    const auto dotted = snapshot (*page).getPixelAt (at.x, at.y);
    // The dot is p8 at 0x59 of 255, about 35 %, laid over the water.
    EXPECT_TRUE (near (dotted, water (p().p9).overlaidWith (p().p8.withAlpha ((juce::uint8) 0x59))));
    EXPECT_FALSE (near (still, dotted, 2));

    // One unit of phase is 40 px: 0.1 moves the dots 4 px, off the sampled pixel, and 0.45 moves
    // them 18 px, one full spacing, so the next dot lands on it.
    page->flowPhase = 0.1f;   // 4 px on
    EXPECT_TRUE (near (snapshot (*page).getPixelAt (at.x, at.y), still, 2));
    page->flowPhase = 0.45f;  // a whole 18 px on: the same picture as at 0
    EXPECT_TRUE (near (snapshot (*page).getPixelAt (at.x, at.y), dotted, 2));
    engine.clock.playing = false;
}

TEST_P (DitchDrawing, StonesCardsLampsAndMeters)
{
    auto image = snapshot (*page);
    const auto& in = page->stones[0];
    EXPECT_TRUE (near (image.getPixelAt ((int) in.area.getX() + 5, (int) in.area.getY() + 5), p().p3));
    EXPECT_TRUE (near (image.getPixelAt ((int) in.area.getRight() - 1, (int) in.area.getCentreY() - 1), p().p9))
        << "the source dot";
    const auto& midiIn = page->stones[1];
    EXPECT_TRUE (near (image.getPixelAt ((int) midiIn.area.getRight() - 1, (int) midiIn.area.getCentreY() - 1), p().p10));

    auto& c = card (bell);
    c.meter = 0.5f;
    image = snapshot (c);
    const int w = c.getWidth(), h = c.getHeight();
    EXPECT_TRUE (near (image.getPixelAt (14, 15), p().p9)) << "the lamp is lit";
    // The meter starts at x 12 and is w - 25 wide. At 0.5 the sample at one quarter is filled and
    // the one at three quarters is empty.
    EXPECT_TRUE (near (image.getPixelAt (12 + (w - 25) / 4, h - 24), p().p9));
    EXPECT_TRUE (near (image.getPixelAt (12 + 3 * (w - 25) / 4, h - 24), p().p3));
    EXPECT_TRUE (near (image.getPixelAt (w - 2, 37), p().p9)) << "the audio spout";
    EXPECT_GT (pixelsLike (image, { 26, 6, w - 33, 18 }, p().p8), 10) << "a live title";

    // The CPU share shows on a card wider than 151 px only.
    const auto dim = vesk::legible::reach (p().p7, p().p1, 5.0f);
    const juce::Rectangle<int> cpuText (w - 70, 22, 62, 10);
    // This image was painted before cpu was set, so no share is on it.
    EXPECT_EQ (pixelsLike (image, cpuText, dim), 0);
    c.cpu = 0.25f;
    EXPECT_GT (pixelsLike (snapshot (c), cpuText, dim), 5);
    // 150 is just under the limit, and the text area moves with the right edge. The old size is
    // restored afterwards because later samples use w.
    c.setSize (150, h);
    EXPECT_EQ (pixelsLike (snapshot (c), { 150 - 70, 22, 62, 10 }, dim), 0);
    c.setSize (w, h);

    c.meter = 1.3f;
    engine.setFieldOn (bell, false);
    image = snapshot (c);
    // The same sample was empty at 0.5; at 1.3 the bar is held to its full length and turns from
    // p9 to p11.
    EXPECT_TRUE (near (image.getPixelAt (12 + 3 * (w - 25) / 4, h - 24), p().p11)) << "over 1: full and in REC";
    EXPECT_TRUE (near (image.getPixelAt (14, 15), p().p3)) << "the lamp is out";
}

TEST_P (DitchDrawing, AnEmptyDitchSaysWhatToDo)
{
    engine.loadRigTree (rig::empty ("EMPTY"), "EMPTY");
    settle();
    ASSERT_TRUE (page->cards.empty());
    const auto dim = vesk::legible::reach (p().p7, p().p1, 5.0f);
    // The strip leaves out 180 px on each side of a width of 1144, so it covers the middle 784 px.
    EXPECT_GT (pixelsLike (snapshot (*page), { 180, 290, 1144 - 360, 28 }, dim), 20);
}

TEST_P (DitchDrawing, GatesFollowTheRigTheLayoutTheSkinAndTheScaleAtTheNextPaint)
{
    // No tick between a change and the paint that must show it.
    const auto waterAt = [] (const juce::Image& image, juce::Point<float> at, float scale, zanjara::Skin skin)
    {
        // Points are in page units and multiplied by the scale, so one point serves images of
        // either size.
        const auto& palette = zanjara::getPalette (skin);
        return near (image.getPixelAt ((int) (at.x * scale), (int) (at.y * scale)),
                     palette.p3.overlaidWith (palette.p9.withAlpha ((juce::uint8) 0xb2)), 6);
    };
    // Off the sluice box in the middle.
    const auto before = onGate (send, 0.3f);
    EXPECT_TRUE (waterAt (snapshot (*page), before, 1.0f, GetParam()));

    // A narrower page moves the cards, and the gate with them.
    page->setBounds (0, 0, 800, 608);
    const auto after = onGate (send, 0.3f);
    // The two places must lie well apart, or finding no water at the old one would prove nothing.
    ASSERT_GT (before.getDistanceFrom (after), 20.0f);
    EXPECT_TRUE (waterAt (snapshot (*page), after, 1.0f, GetParam()));
    EXPECT_FALSE (waterAt (snapshot (*page), before, 1.0f, GetParam()));
    // The hit outline has to move with the picture, or the mouse would find the gate at its old
    // place.
    EXPECT_TRUE (page->gatePaths.at (send).contains (after));

    // Drawn at twice the scale, the gate lies at twice the place.
    EXPECT_TRUE (waterAt (page->createComponentSnapshot (page->getLocalBounds(), true, 2.0f), after, 2.0f, GetParam()));

    // The other skin's colours at the next paint.
    const auto other = GetParam() == zanjara::VESK ? zanjara::ZANJARA : zanjara::VESK;
    // Only the global changes and the page isn't told, so the paint has to pick up the new skin by
    // itself.
    zanjara::currentSkin() = other;
    EXPECT_TRUE (waterAt (snapshot (*page), after, 1.0f, other));
    zanjara::currentSkin() = GetParam();

    // A gate gone or come is gone or drawn at once, hit outline and all.
    engine.removeGate (send);
    EXPECT_FALSE (waterAt (snapshot (*page), after, 1.0f, GetParam()));
    EXPECT_EQ (page->gatePaths.count (send), 0u);
    const auto again = engine.addGate (rig::kAudio, "field:" + bell, "field:" + gain);
    // The new gate joins the same two cards as the removed one, so the same point must carry water
    // again.
    engine.setGateAmount (again, 1.0f, true);
    EXPECT_TRUE (waterAt (snapshot (*page), after, 1.0f, GetParam()));
    EXPECT_EQ (page->gatePaths.count (again), 1u);
    // As many outlines as gates in the rig, so none is left over from a removed gate.
    EXPECT_EQ (page->gatePaths.size(), (size_t) gates().getNumChildren());
}

// Runs each test once per skin and names the run after it, as in
// Skins/DitchDrawing.WaterBedAndSluiceGauge/VESK, instead of by index.
INSTANTIATE_TEST_SUITE_P (Skins, DitchDrawing, testing::Values (zanjara::VESK, zanjara::ZANJARA),
                          [] (const auto& info) { return info.param == zanjara::VESK ? "VESK" : "ZANJARA"; });
} // namespace vesk::test
