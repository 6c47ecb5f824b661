/*
 * Opens plug-in windows through makeProductWindow and checks which editor they hold, how large it
 * is and whether it scrolls. Products are added to an Engine as fields, prepareFor is called, and
 * a window is then asked for by the field's uid and a given screen area, so the expected sizes do
 * not hang on the real screen. The first tests use products installed for a catalog; the last one
 * uses a maker whose editors take the size it sets. Without a live plug-in there is no window, but
 * a text with the reason.
 */
#include "support/Gui.h"
#include "engine/FieldNode.h"
#include "host/Fit.h"
#include "host/app/ProductWindow.h"
#include "look/Skin.h"
#include "support/TestDoubles.h"
#include "unit/host/CatalogHome.h"
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::zanjara;

namespace
{
using R = juce::Rectangle<int>;

// The stand-in products' editors as built: TORVEL 520 by 220, PLEXA 560 by 200, MERKAL none. JUCE 7's
// VST3 host reports every hosted editor as not resizable, whatever the plug-in says.
class ProductWindows : public test::CatalogHome
{
protected:
    void SetUp() override
    {
        CatalogHome::SetUp();
        VESK_NEEDS_DISPLAY();
        // Installed before the catalog is made and scanned, so that add can find them there.
        for (const auto* name : { "VESK TORVEL", "VESK PLEXA", "VESK MERKAL" })
            install (name);
        catalog = makeCatalog();
        catalog->scan (false);
        engine = std::make_unique<Engine> (*catalog, hub);
    }

    void TearDown() override
    {
        // The engine was built on the catalog, so it goes first; the base class's own teardown
        // follows both.
        engine.reset();
        catalog.reset();
        CatalogHome::TearDown();
    }

    // Returns the new field's uid. A product the catalog does not know gets a hand-filled
    // description, so a test can have a field without a live plug-in.
    juce::String add (const juce::String& name)
    {
        ProductInfo info;
        if (! catalog->find (name, "VST3", info))
        {
            info.name = name;
            info.format = "VST3";
            info.kind = "EFFECT";
            info.ins = info.outs = 2;
        }
        return engine->addField (info);
    }

    std::unique_ptr<ProductWindow> open (const juce::String& uid, R area, juce::String& why)
    {
        return makeProductWindow (*engine, uid, why, &area);
    }

    // The editor is the window's content itself or, when it has to scroll, sits inside a Viewport;
    // anything else gives null.
    static juce::AudioProcessorEditor* editorOf (ProductWindow& w)
    {
        auto* content = w.getContentComponent();
        if (auto* view = dynamic_cast<juce::Viewport*> (content))
            content = view->getViewedComponent();
        return dynamic_cast<juce::AudioProcessorEditor*> (content);
    }

    const R laptop { 0, 25, 1440, 875 };
    test::TestPortHub hub;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Engine> engine;
};
} // namespace

TEST_F (ProductWindows, OwnEditorsGenericEditorAndTitle)
{
    const auto torvel = add ("VESK TORVEL"), plexa = add ("VESK PLEXA"), merkal = add ("VESK MERKAL");
    engine->prepareFor (48000.0);

    juce::String why;
    auto t = open (torvel, laptop, why);
    ASSERT_NE (t, nullptr) << why;
    EXPECT_EQ (t->getName(), "VESK TORVEL   |   VESK HOST");
    EXPECT_EQ (t->getBackgroundColour(), getPalette (currentSkin()).p0);
    EXPECT_TRUE (t->isVisible());
    EXPECT_TRUE (t->isUsingNativeTitleBar());
    ASSERT_NE (editorOf (*t), nullptr);
    EXPECT_EQ (t->isResizable(), editorOf (*t)->isResizable());
    EXPECT_EQ (dynamic_cast<juce::Viewport*> (t->getContentComponent()), nullptr);
    EXPECT_EQ (editorOf (*t)->getWidth(), 520);
    EXPECT_EQ (editorOf (*t)->getHeight(), 220);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorOf (*t)), nullptr);

    auto p = open (plexa, laptop, why);
    ASSERT_NE (p, nullptr);
    EXPECT_FALSE (p->isResizable());
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorOf (*p)), nullptr);

    // MERKAL has no editor of its own, so the window falls back to the generic one.
    auto m = open (merkal, laptop, why);
    ASSERT_NE (m, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorOf (*m)), nullptr);

    // While TORVEL's own editor is open elsewhere, a second window gets the generic one.
    auto again = open (torvel, laptop, why);
    ASSERT_NE (again, nullptr);
    EXPECT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorOf (*again)), nullptr);

    // Closing the window releases the editor: the next one is the product's own again.
    again.reset();
    // Closed in a statement of its own: the assignment below makes the new window before it
    // destroys the old one, so the editor would still be open elsewhere.
    t.reset();
    t = open (torvel, laptop, why);
    ASSERT_NE (t, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editorOf (*t)), nullptr);

    // The close button only asks.
    int asked = 0;
    // Pressing the button calls onClose and leaves the window standing; whoever holds it has to
    // destroy it.
    t->onClose = [&asked] { ++asked; };
    t->closeButtonPressed();
    EXPECT_EQ (asked, 1);
}

TEST_F (ProductWindows, FixedEditorTooLargeScrolls)
{
    const auto plexa = add ("VESK PLEXA");
    engine->prepareFor (48000.0);
    juce::String why;

    // The room for the content is the area less 16 across and 64 down: 316 - 16 = 300 and 214 - 64
    // = 150. PLEXA's 560 by 200 exceeds both, so it keeps its size inside a Viewport.
    auto w = open (plexa, R (0, 0, 316, 214), why);
    ASSERT_NE (w, nullptr);
    auto* view = dynamic_cast<juce::Viewport*> (w->getContentComponent());
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 300);
    EXPECT_EQ (view->getHeight(), 150);
    // The editor is fixed, yet the window may be resized, because the Viewport scrolls what does
    // not fit.
    EXPECT_TRUE (w->isResizable());
    EXPECT_EQ (editorOf (*w)->getWidth(), 560);
}

TEST_F (ProductWindows, NoLivePlugInNoWindowButAReason)
{
    const auto missing = add ("VESK SUMBRA");   // not installed here
    engine->prepareFor (48000.0);

    juce::String why;
    EXPECT_EQ (open (missing, laptop, why), nullptr);
    // The reason starts with the product's name without VESK, followed by what the engine says
    // about the field.
    EXPECT_EQ (why, "SUMBRA  |  " + engine->fieldWhy (missing));
    EXPECT_FALSE (engine->fieldWhy (missing).isEmpty());

    // No field was added under this uid, so the part before the separator stays empty.
    EXPECT_EQ (open ("0123456789", laptop, why), nullptr);
    EXPECT_TRUE (why.startsWith ("  |  "));
}

namespace
{
// An in-process product whose editor has the size and resizability a test asks for.
struct Sized
{
    int width = 1600, height = 1000;
    bool resizable = false;
    // Passed on as limits when resizable is set, and ignored for a fixed editor.
    int minWidth = 0, minHeight = 0;
};

class SizedEditor : public juce::AudioProcessorEditor
{
public:
    SizedEditor (juce::AudioProcessor& p, const Sized& sized) : juce::AudioProcessorEditor (p)
    {
        setResizable (sized.resizable, false);
        if (sized.resizable)
            setResizeLimits (sized.minWidth, sized.minHeight, 4000, 4000);
        // The size comes last, once the limits it has to agree with are in place.
        setSize (sized.width, sized.height);
    }
};

class SizedProduct : public test::TestProduct
{
public:
    SizedProduct (const ProductInfo& info, const Sized& s) : test::TestProduct (info), sized (s) {}
    juce::AudioProcessorEditor* createEditor() override { return new SizedEditor (*this, sized); }
    bool hasEditor() const override { return true; }
    Sized sized;
};

class SizedMaker : public test::TestMaker
{
public:
    std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo& info, double, int, juce::String&) override
    {
        return std::make_unique<SizedProduct> (info, sized);
    }
    // Copied into each product as it is made, so it has to be set before the engine makes one.
    Sized sized;
};
} // namespace

TEST (ProductWindowFit, LargeEditorsOnASmallScreen)
{
    VESK_NEEDS_DISPLAY();

    // A 1440 by 900 screen under a 25-pixel menu bar.
    const R laptop { 0, 25, 1440, 875 };
    // The editor to build, then what is expected of it. viewWidth and viewHeight are compared only
    // when there is a viewport, hence the zeros elsewhere.
    struct Case
    {
        Sized sized;
        bool viewport;
        int editorWidth, editorHeight, viewWidth, viewHeight;
    };
    // The room is 1440 - 16 = 1424 by 875 - 64 = 811. Scaling 1600 by 1000 takes the smaller of
    // 0.89 and 0.811, which gives 1298 by 811. A minimum of 1500 by 900 rules that out and itself
    // exceeds the room, so that editor scrolls at its minimum.
    const Case cases[] = {
        { { 1600, 1000, false }, true, 1600, 1000, 1424, 811 },         // fixed: scrolled
        { { 1600, 1000, true }, false, 1298, 811, 0, 0 },                // resizable: scaled by 0.811
        { { 1600, 1000, true, 1500, 900 }, true, 1500, 900, 1424, 811 }, // held by its minimum: scrolled
        { { 800, 500, false }, false, 800, 500, 0, 0 },                  // fits as it is
    };
    for (const auto& c : cases)
    {
        SizedMaker maker;
        maker.sized = c.sized;
        test::TestPortHub hub;
        Engine engine (maker, hub);
        const auto uid = engine.addField (test::TestMaker::info ("VESK BELL", "INSTRUMENT"));
        engine.prepareFor (48000.0);

        juce::String why;
        auto w = makeProductWindow (engine, uid, why, &laptop);
        ASSERT_NE (w, nullptr) << why;
        EXPECT_EQ (w->getName(), "VESK BELL   |   VESK HOST");
        auto* view = dynamic_cast<juce::Viewport*> (w->getContentComponent());
        auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (view != nullptr ? view->getViewedComponent()
                                                                                  : w->getContentComponent());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.editorWidth) << c.sized.width << (c.sized.resizable ? " resizable" : " fixed");
        EXPECT_EQ (editor->getHeight(), c.editorHeight);
        ASSERT_EQ (view != nullptr, c.viewport);
        EXPECT_EQ (w->isResizable(), c.viewport || c.sized.resizable);
        if (view != nullptr)
        {
            EXPECT_EQ (view->getWidth(), c.viewWidth);
            EXPECT_EQ (view->getHeight(), c.viewHeight);
            // Past the editor's size plus one scroll bar there is nothing more to show, so the
            // window may grow no further: 1600 and 1000 plus the thickness in the first case.
            const auto thickness = view->getScrollBarThickness();
            auto* limits = w->getConstrainer();
            ASSERT_NE (limits, nullptr);
            EXPECT_EQ (limits->getMinimumWidth(), 200);
            EXPECT_EQ (limits->getMinimumHeight(), 150);
            EXPECT_EQ (limits->getMaximumWidth(), c.editorWidth + thickness);
            EXPECT_EQ (limits->getMaximumHeight(), c.editorHeight + thickness);
        }
        // The window shows an editor of the engine's product, so it goes before the engine does at
        // the end of the round.
        w.reset();
    }
}
