#include "DitchFixture.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Skin.h"
#include "window/ZanjaraMain.h"
#include <gtest/gtest.h>

namespace vesk::test
{
namespace
{
using zanjara::Skin;

bool near (juce::Colour got, juce::Colour want, int tolerance = 6)
{
    const auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    return d (got.getRed(), want.getRed()) <= tolerance && d (got.getGreen(), want.getGreen()) <= tolerance
           && d (got.getBlue(), want.getBlue()) <= tolerance;
}

/** THE DITCH in the window, BELL into GAIN into the main out, painted as the window's peer paints
    it: the page's still picture, the cards' pictures and the canvas's layer under them. */
class DitchInTheWindow : public ::testing::Test
{
protected:
    DitchInTheWindow()
    {
        windowsCanOpen();
        const auto rig = bellIntoGain (engine, [this] (const juce::String& name) { return add (name); });
        bell = rig.bell;
        gain = rig.gain;
        send = rig.send;
        toMain = rig.toMain;
        engine.sync();
        page.timerCallback();
    }

    ~DitchInTheWindow() override
    {
        engine.clock.playing = false;
        zanjara::currentSkin() = zanjara::ZANJARA;
    }

    juce::String add (const juce::String& name)
    {
        ProductInfo info;
        EXPECT_TRUE (ready.maker.find (name, "VST3", info)) << name;
        return engine.addField (info);
    }

    const zanjara::Palette& p() const { return zanjara::currentPalette(); }
    juce::Colour water() const { return p().p3.overlaidWith (p().p9.withAlpha ((juce::uint8) 0xb2)); }

    /** Where a point of the page lies in the window's pixels. */
    juce::Point<int> inWindow (juce::Point<float> onPage)
    {
        return (onPage + page.getPosition().toFloat()).transformedBy (main.canvasTransform()).toInt();
    }

    juce::Rectangle<int> inWindow (juce::Rectangle<int> onPage)
    {
        return onPage.toFloat().translated ((float) page.getX(), (float) page.getY()).transformedBy (main.canvasTransform()).toNearestInt();
    }

    /** A point a fraction along a gate's curve, on the page. */
    juce::Point<float> onGate (const juce::String& uid, float fraction)
    {
        return alongGate (page, engine.gate (uid), fraction);
    }

    zanjara::ui::DitchView::Card& card (const juce::String& uid)
    {
        for (auto& c : page.cards)
            if (c->uid == uid)
                return *c;
        ADD_FAILURE() << "no card " << uid;
        return *page.cards.front();
    }

    /** The title strip of a card, in the window's pixels. */
    juce::Rectangle<int> title (const juce::String& uid)
    {
        const auto& c = card (uid);
        return inWindow (juce::Rectangle<int> (26, 6, c.getWidth() - 33, 18) + c.getPosition());
    }

    ReadyEngine ready { { "KEYS" }, { "SYNTH" } };
    zanjara::Engine& engine = ready.engine;
    zanjara::MainComponent main { engine, {} };
    zanjara::ui::DitchView& page = *main.ditch;
    juce::String bell, gain, send, toMain;
};
} // namespace

TEST_F (DitchInTheWindow, ShowsTheSamePicturesAsDrawingStraightInBothSkinsAndAtEveryScale)
{
    const juce::Point<int> sizes[] = { { 1180, 720 }, { 885, 540 }, { 1770, 1080 } };
    for (const auto skin : { zanjara::VESK, zanjara::ZANJARA })
        for (const auto size : sizes)
        {
            zanjara::currentSkin() = skin;
            main.setSize (size.x, size.y);
            const auto shot = peerShot (main);
            // Copied by the window's renderer, blended by a plain one: the same pixels.
            const auto plain = snapshot (main);
            int differing = 0;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    differing += shot.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (differing, 0) << size.x << "x" << size.y << " skin " << skin;

            // The gate, the stones and the cards where the page lies in the window.
            const auto at = inWindow (onGate (send, 0.3f));
            EXPECT_TRUE (near (shot.getPixelAt (at.x, at.y), water())) << size.x << " skin " << skin;
            const auto& in = page.stones[0];
            const auto stone = inWindow (in.area.getTopLeft() + juce::Point<float> (5.0f, 5.0f));
            EXPECT_TRUE (near (shot.getPixelAt (stone.x, stone.y), p().p3)) << size.x << " skin " << skin;
            EXPECT_GT (pixelsLike (shot, title (bell), p().p8), 5) << size.x << " skin " << skin;
        }
}

TEST_F (DitchInTheWindow, WhatChangesShowsAtTheNextRepaint)
{
    // Each change alters one thing the pictures are drawn from; no tick between it and the repaint.
    main.setSize (1180, 720);
    const auto pixel = [this] (juce::Point<int> at) { return peerShot (main).getPixelAt (at.x, at.y); };
    const auto under = [] (juce::Colour below, juce::Colour c, int alpha) { return below.overlaidWith (c.withAlpha ((juce::uint8) alpha)); };
    const auto sendAt = inWindow (onGate (send, 0.3f));
    // The upper half of a sluice gauge: filled at amount 1, empty at 0.5.
    const auto gaugeTop = inWindow (onGate (send, 0.5f) + juce::Point<float> (-1.0f, -3.0f));
    const auto gauge = inWindow (onGate (toMain, 0.5f) - juce::Point<float> (1.0f, 0.0f));
    // Left of a why-text, on its backdrop; left of the hover label's text, on its backdrop.
    const auto why = inWindow (card (bell).getPosition().toFloat() + juce::Point<float> (11.0f, 48.0f));
    const float labelWidth = zanjara::LookAndFeel::data (9.0f).getStringWidthFloat ("100 %") + 12.0f;
    const auto label = inWindow (onGate (send, 0.5f) + juce::Point<float> (-labelWidth / 2.0f + 2.0f, -22.0f));

    ASSERT_TRUE (near (pixel (gaugeTop), p().p9));
    engine.setGateAmount (send, 0.5f, true);
    EXPECT_TRUE (near (pixel (gaugeTop), p().p3)) << "an amount of 0.5: a half gauge";
    EXPECT_TRUE (near (pixel (sendAt), p().p3.overlaidWith (p().p9.withAlpha ((juce::uint8) 0xb2)))) << "water still";
    engine.setGateAmount (send, 1.0f, true);
    EXPECT_TRUE (near (pixel (gaugeTop), p().p9));

    ASSERT_TRUE (near (pixel (gauge), p().p9));
    engine.setGateOn (toMain, false);
    EXPECT_TRUE (near (pixel (gauge), p().p3)) << "a closed gate: an empty gauge";
    engine.setGateOn (toMain, true);
    EXPECT_TRUE (near (pixel (gauge), p().p9));

    // A why-text that comes and goes alone, with the bodies in the page's picture (stopped) and in
    // the cards' own (playing).
    for (const bool playing : { false, true })
    {
        engine.clock.playing = playing;
        const auto body = pixel (why);
        engine.setFieldMute (bell, true);
        EXPECT_TRUE (near (pixel (why), under (body, p().p3, 0xd9), 3)) << "MUTED on the card, playing " << playing;
        engine.setFieldMute (bell, false);
        EXPECT_TRUE (near (pixel (why), body, 2)) << playing;
    }
    engine.clock.playing = false;

    ASSERT_GT (pixelsLike (peerShot (main), title (bell), p().p8), 5);
    engine.setFieldOn (bell, false);
    EXPECT_EQ (pixelsLike (peerShot (main), title (bell), p().p8), 0) << "a field turned off: a dim title";
    engine.setFieldOn (bell, true);

    const auto ground = pixel (label);
    page.hoverGate = send;
    page.repaint();
    EXPECT_TRUE (near (pixel (label), under (ground, p().p3, 0xd9), 3)) << "the label over the sluice while hovered";
    page.hoverGate = {};
    EXPECT_TRUE (near (pixel (label), ground, 2));

    // The other skin, stopped and playing (the cards then out of the page's picture), and another size.
    for (const bool playing : { false, true })
    {
        engine.clock.playing = playing;
        peerShot (main);
        zanjara::currentSkin() = zanjara::currentSkin() == zanjara::VESK ? zanjara::ZANJARA : zanjara::VESK;
        EXPECT_TRUE (near (pixel (sendAt), water())) << "water in the other skin's colours, playing " << playing;
    }
    engine.clock.playing = false;
    main.setSize (885, 540);
    EXPECT_TRUE (near (pixel (inWindow (onGate (send, 0.3f))), water())) << "at three quarters";
    main.setSize (1180, 720);

    // Playing: the dots run over the water, and the cards show their own bodies over them.
    engine.clock.playing = true;
    page.flowPhase = 0.0f;
    juce::Point<float> spout;
    ASSERT_TRUE (page.endPoint ("field:" + bell, true, rig::kAudio, spout));
    const auto dot = inWindow (spout + juce::Point<float> (18.0f, 0.0f));
    EXPECT_TRUE (near (pixel (dot), under (water(), p().p8, 0x59), 4)) << "the second dot, 18 px on";
    EXPECT_GT (pixelsLike (peerShot (main), title (bell), p().p8), 5);
}
} // namespace vesk::test
