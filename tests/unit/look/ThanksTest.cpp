/*
 * Checks the table of credits and the page that shows it. The first test reads only the table; the
 * fixture then puts a clickable spot and a hidden page on one canvas, and a click on the spot
 * calls showOver, which lays the page out, resets its scroll and clock and starts its timer. The
 * tests read the page's items, scroll and elapsed directly, and move time on by setting elapsed or
 * calling timerCallback by hand. The page covers the spot while it is open, so it has to be closed
 * before open() can work again.
 */
#include "look/Thanks.h"
#include "support/Gui.h"
#include <gtest/gtest.h>
#include <map>

using namespace vesk;

TEST (Credits, TableHasTheFormOfTheCredits)
{
    // The table is folded into runs of equal kind, so an entry moved, added or dropped between
    // groups changes the list even if the total stays the same.
    std::vector<std::pair<int, int>> runs;  // kind, length of the run
    for (const auto& e : thanks::entries)
    {
        if (runs.empty() || runs.back().first != e.kind)
            runs.push_back ({ e.kind, 0 });
        ++runs.back().second;
    }
    // The runs of kind 1 add up to 32 + 22 + 3 + 21 = 78, the number of names the page must show.
    const std::vector<std::pair<int, int>> expected { { 4, 1 }, { 0, 1 }, { 1, 32 }, { 0, 1 }, { 1, 22 }, { 0, 1 },
                                                      { 1, 3 }, { 0, 1 }, { 1, 21 }, { 3, 1 } };
    EXPECT_EQ (runs, expected);

    // The length is in characters, not in UTF-8 bytes, so an accented letter counts once.
    EXPECT_EQ (juce::String::fromUTF8 (thanks::entries[0].detail).length(), 109);
    EXPECT_EQ (juce::String::fromUTF8 (thanks::entries[thanks::kEntries - 1].detail).length(), 52);
    for (const auto& e : thanks::entries)
    {
        const auto text = juce::String::fromUTF8 (e.text);
        EXPECT_TRUE (text.isNotEmpty());
        if (e.kind == 0)
            EXPECT_TRUE (text == text.toUpperCase() && ! text.containsChar (' ')) << text;
        if (e.kind <= 1)
            EXPECT_STREQ (e.detail, "");
    }
}

namespace
{
/** The window's canvas with the hot spot over the wordmark and the hidden credits page. */
class CreditsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas.setSize (1180, 720);
        canvas.setVisible (true);  // as the window's canvas is: clicks find only what is visible
        canvas.addAndMakeVisible (spot);
        spot.setBounds (18, 12, 120, 32);
        spot.onClick = [this] { page.showOver (canvas); };
        // Added without being made visible; showing it is left to showOver.
        canvas.addChildComponent (page);
    }

    // Clicks through the canvas rather than on the spot, so the click has to find its target. The
    // point lies inside the spot, which spans 18 to 138 across and 12 to 44 down.
    void open() { test::click (canvas, kOnSpot); }

    juce::Component canvas;
    thanks::NameSpot spot;
    thanks::Page page { "VESK HOST" };
    const juce::Point<float> kOnSpot { 60, 28 };
};
} // namespace

TEST_F (CreditsTest, OpensFromTheSpotOverTheWholeCanvas)
{
    // A popup click, or a press that leaves the spot before its release, opens nothing.
    test::rightClick (canvas, kOnSpot);
    test::ctrlClick (canvas, kOnSpot);
    // These points are the spot's own: it is 120 wide, so 300 is outside it at the release.
    test::drag (spot, { 40, 16 }, { { 300, 16 } });
    EXPECT_FALSE (page.isVisible());

    open();
    ASSERT_TRUE (page.isVisible());
    EXPECT_EQ (page.getBounds(), canvas.getLocalBounds());
    EXPECT_TRUE (page.isTimerRunning());
    EXPECT_EQ (page.getTimerInterval(), 33);
    EXPECT_FLOAT_EQ (page.scroll, 0);
    EXPECT_FLOAT_EQ (page.elapsed, 0);

    // The content fits the canvas, centred above the footer, every item inside the column.
    EXPECT_LE (page.contentHeight, 720 - 30);
    // An assertion that stops the test, because the items are read by index right after it.
    ASSERT_FALSE (page.items.empty());
    EXPECT_EQ (page.items.front().style, thanks::Page::Style::mark);
    EXPECT_EQ (page.items[1].text, "THANK YOU");
    EXPECT_EQ (page.items[2].text, "VESK HOST exists because of these people.");
    int names = 0;
    for (auto& i : page.items)
    {
        // Several names share a row, so a single one need not be centred. Every other item has its
        // centre at 590, half of 1180.
        if (i.style == thanks::Page::Style::name)
            ++names;
        else
            EXPECT_NEAR (i.x + i.w / 2, 590.0f, 0.01f) << i.text;
        EXPECT_GE (i.y, 0.0f);
        EXPECT_LE (i.y + i.h, 720.0f - 30.0f) << i.text;
    }
    EXPECT_EQ (names, 78);
    EXPECT_EQ (page.items[3].text, juce::String::fromUTF8 (thanks::entries[0].text).toUpperCase());
}

TEST_F (CreditsTest, NameRowsStayWithinTheColumn)
{
    struct Row
    {
        // The limits start the wrong way round, so the first name of a row sets both.
        float left = 1e9f, right = -1e9f;
        int names = 0;
    };
    bool sawLoneWideName = false;
    for (int width : { 1180, 700, 400, 200 })
    {
        canvas.setSize (width, 720);
        open();
        // The column leaves 40 pixels on each side and is at most 1100 wide: 1100, 620, 320 and
        // 120 for the four widths.
        const float col = std::min (1100.0f, width - 80.0f);
        // The key is an exact float, so names count as one row only if the layout gives them the
        // very same y.
        std::map<float, Row> rows;  // by y
        for (auto& i : page.items)
            if (i.style == thanks::Page::Style::name)
            {
                // The box of a name is taken 2 pixels narrower on each side before it is held
                // against the column.
                auto& row = rows[i.y];
                row.left = std::min (row.left, i.x + 2);
                row.right = std::max (row.right, i.x + i.w - 2);
                ++row.names;
            }
        for (auto& [y, row] : rows)
        {
            // Only a single name wider than the column may overrun it, alone on its row.
            if (row.right - row.left > col + 0.01f)
            {
                EXPECT_EQ (row.names, 1) << width << " at " << y;
                sawLoneWideName = true;
            }
            EXPECT_NEAR ((row.left + row.right) / 2, width / 2.0f, 0.01f) << "rows are centred";
        }
        // Closes the page, so that the next round's open() meets the spot and not the page.
        test::click (canvas, { 5, 5 });
        EXPECT_FALSE (page.isVisible());
    }
    // Without this the check for a lone wide name could pass without having run once.
    EXPECT_TRUE (sawLoneWideName) << "the narrowest page has names wider than its column";
}

TEST_F (CreditsTest, ShortWindowScrollsWithinItsContent)
{
    canvas.setSize (1180, 300);
    open();
    // The names stop shrinking at 11 and the page scrolls instead.
    const auto first = std::find_if (page.items.begin(), page.items.end(),
                                     [] (auto& i) { return i.style == thanks::Page::Style::name; });
    ASSERT_NE (first, page.items.end());
    EXPECT_FLOAT_EQ (first->font.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (first->h, 1.75f * 11);
    // The footer takes 30 of the 300 pixels, so the content scrolls by its height less 270.
    const float most = page.contentHeight - (300 - 30);
    ASSERT_GT (most, 0);

    // Each key moves a fixed distance, always clamped to the content.
    float expected = 0;
    // Changes expected as well as returning it, so it must be called exactly once for each
    // movement.
    const auto moved = [&] (float delta) { return expected = juce::jlimit (0.0f, most, expected + delta); };
    using K = juce::KeyPress;
    struct Step
    {
        K key;
        float delta;
    };
    // The first step goes up from the top and has to stay at 0. Shift with the down key moves
    // nothing.
    for (auto s : { Step { K (K::upKey), -120 }, Step { K (K::downKey), 120 }, Step { K (K::pageDownKey), 500 },
                    Step { K (K::pageUpKey), -500 }, Step { K (K::downKey), 120 },
                    Step { K (K::downKey, juce::ModifierKeys::shiftModifier, 0), 0 } })
    {
        test::press (page, s.key);
        EXPECT_FLOAT_EQ (page.scroll, moved (s.delta)) << s.key.getTextDescription();
    }
    EXPECT_FALSE (test::press (page, K (K::downKey, juce::ModifierKeys::ctrlModifier, 0))) << "not the page's key";

    test::wheel (page, { 600, 150 }, -0.5f);
    // Half a wheel unit moves 80 pixels, and a negative delta moves towards the end.
    EXPECT_FLOAT_EQ (page.scroll, moved (80));
    for (int i = 0; i < 40; ++i)
        test::wheel (page, { 600, 150 }, -1.0f);
    EXPECT_FLOAT_EQ (page.scroll, most);
    for (int i = 0; i < 40; ++i)
        test::wheel (page, { 600, 150 }, 1.0f);
    EXPECT_FLOAT_EQ (page.scroll, 0);

    // Made taller, the page keeps its scroll within the new limit.
    test::press (page, K (K::pageDownKey));
    canvas.setSize (1180, 720);
    // Resizing the canvas does not resize the page here, so the test does it.
    page.setBounds (canvas.getLocalBounds());
    // 690 is the new height less the footer; content shorter than that leaves a limit of 0.
    EXPECT_FLOAT_EQ (page.scroll, std::max (page.contentHeight - 690, 0.0f));

    // Shown again, it starts from the top.
    test::press (page, K (K::escapeKey));
    canvas.setSize (1180, 300);
    open();
    EXPECT_FLOAT_EQ (page.scroll, 0);
}

TEST_F (CreditsTest, ClosesOnAClickOrItsKeys)
{
    using K = juce::KeyPress;
    struct Case
    {
        const char* what;
        std::function<void (thanks::Page&)> act;
        bool closes;
    };
    // Keys go straight to the page, clicks through its parent, the canvas. The point (900, 650) is
    // away from the spot, so a click there cannot open the page again.
    const Case cases[] {
        { "escape", [] (auto& p) { test::press (p, K (K::escapeKey)); }, true },
        { "return", [] (auto& p) { test::press (p, K (K::returnKey)); }, true },
        { "space", [] (auto& p) { test::press (p, K (K::spaceKey)); }, true },
        { "ctrl-escape", [] (auto& p) { test::press (p, K (K::escapeKey, juce::ModifierKeys::ctrlModifier, 0)); }, false },
        { "shift-return", [] (auto& p) { test::press (p, K (K::returnKey, juce::ModifierKeys::shiftModifier, 0)); }, false },
        { "a letter", [] (auto& p) { test::press (p, K ('x')); }, false },
        { "click", [] (auto& p) { test::click (*p.getParentComponent(), { 900, 650 }); }, true },
        { "right click", [] (auto& p) { test::rightClick (*p.getParentComponent(), { 900, 650 }); }, true },
    };

    for (auto& c : cases)
    {
        open();
        c.act (page);
        EXPECT_EQ (! page.isVisible(), c.closes) << c.what;
        EXPECT_EQ (! page.isTimerRunning(), c.closes) << c.what;
        // A page left open would take the click of the next open() and close on it.
        if (page.isVisible())
            test::press (page, K (K::escapeKey));
    }

    // A click on a name closes too; the window's own close callback is kept.
    int closed = 0;
    // Set before open(), to show that showOver does not replace a callback already there. This
    // callback has to hide the page itself.
    page.onClose = [&] {
        ++closed;
        page.setVisible (false);
    };
    open();
    const auto name = std::find_if (page.items.begin(), page.items.end(),
                                    [] (auto& i) { return i.style == thanks::Page::Style::name; });
    // The page fills the canvas and is not scrolled, so an item's position is also its position on
    // the canvas.
    test::click (canvas, { name->x + name->w / 2, name->y + name->h / 2 });
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (page.isVisible());
}

TEST_F (CreditsTest, FadesInAndSlowsItsClock)
{
    open();
    const auto& mark = page.items.front();
    // The symbol's frame, left side, in the wordmark block.
    const float u = 74 * 3 + 72 + 34 + 285;  // VESK HOST
    // The scale that fits the whole mark, 613 + 144 = 757 units wide and 110 high, into its item.
    // Left and top then centre it there.
    const float s = std::min (mark.w / (u + 144), mark.h / 110);
    const float left = mark.x + mark.w / 2 - (u + 144) * s / 2;
    const float top = mark.y + mark.h / 2 - 55 * s;
    const juce::Point<int> frame ((int) (left + 15 * 1.12f * s), (int) (top + 2.512f * s + 50 * 1.12f * s));

    // Sets the clock by hand, so each snapshot shows an exact moment of the fade.
    const auto pixelAt = [&] (float elapsed) {
        page.elapsed = elapsed;
        return page.createComponentSnapshot (page.getLocalBounds()).getPixelAt (frame.x, frame.y);
    };
    // The start, the middle and the end of a fade that lasts 0.6 seconds.
    const auto before = pixelAt (0.25f);
    const auto half = pixelAt (0.55f);
    const auto full = pixelAt (0.85f);
    EXPECT_LT (before.getBrightness(), 0.12f) << "only the dark page before 0.25 s";
    EXPECT_GT (half.getBrightness(), before.getBrightness() + 0.2f);
    EXPECT_GT (full.getBrightness(), half.getBrightness() + 0.2f);
    EXPECT_EQ (full, pixelAt (2.0f)) << "fully opaque from 0.85 s";

    page.elapsed = 0;
    // 90 ticks of 0.033 s make 2.97 and the 91st gives 3.003, the first past 3 seconds. There the
    // interval doubles, and the next tick adds 0.066.
    for (int i = 0; i < 91; ++i)
        page.timerCallback();
    EXPECT_NEAR (page.elapsed, 3.003f, 1e-3f);
    EXPECT_EQ (page.getTimerInterval(), 66);
    page.timerCallback();
    EXPECT_NEAR (page.elapsed, 3.069f, 1e-3f);
}
