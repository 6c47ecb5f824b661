/*
 * Shows a scrolling page of credits over another component. showOver() sizes the page, which makes
 * resized() turn entries into positioned items, and then starts the timer that advances elapsed
 * and repaints. Items keep content coordinates, so scroll is subtracted before they are compared
 * with the mouse. Keys and the wheel move the page through scrollBy(); some keys and a click end
 * it through close(). The entries must be filled in before the page gets its size, since only
 * resized() builds the items.
 */
#include "look/Thanks.h"
#include "look/PopupClick.h"

namespace vesk::thanks
{
namespace
{
constexpr float kFooter = 30.0f;  // the band under the content that holds the footer line

juce::String textOf (const char* utf8)
{
    // juce::String's plain char constructor expects ASCII, so accented names need the UTF-8
    // reader.
    return juce::String::fromUTF8 (utf8);
}
} // namespace

void NameSpot::mouseUp (const juce::MouseEvent& e)
{
    if (zanjara::ui::isPopupClick (e))
        return;

    // The release arrives here even when the pointer has left, so moving off before letting go
    // cancels the click.
    if (onClick && getLocalBounds().contains (e.getPosition()))
        onClick();
}

Page::Page (const juce::String& t) : title (t)
{
    setWantsKeyboardFocus (true);
}

Page::~Page() = default;

juce::Font Page::engraved (float size, float kerning)
{
    return juce::Font (size, juce::Font::plain).withExtraKerningFactor (kerning);
}

void Page::showOver (juce::Component& parent)
{
    if (getParentComponent() != &parent)
        parent.addChildComponent (this);

    // An owner's own handler is kept; this default only hides the page, so it can be shown again.
    if (! onClose)
        onClose = [this] {
            stopTimer();
            setVisible (false);
        };

    // JUCE calls resized() from here only when the size changes; at the same size the earlier
    // layout is used again.
    setBounds (0, 0, parent.getWidth(), parent.getHeight());
    setVisible (true);
    scroll = 0;
    elapsed = 0;
    // Back to the fast rate, as timerCallback() may have slowed the timer during an earlier
    // showing.
    startTimer (33);
    toFront (false);
    grabKeyboardFocus();
}

void Page::resized()
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    if (W <= 0 || H <= 0)
        return;

    const float avail = H - kFooter;
    const float col = juce::jmax (juce::jmin (1100.0f, W - 80.0f), 0.0f);
    const float colX = (W - col) / 2;

    // Each call is a complete trial layout at name size v. The mark and the gaps scale with k,
    // from 1 at size 17 to about 0.65 at size 11, while the small headers and captions keep fixed
    // heights.
    const auto build = [&] (float v) {
        items.clear();
        const float k = v / 17;
        float y = 34 * k;
        float order = 0;

        const auto add = [&] (const juce::String& text, const juce::Font& font, Style style, float h, float width) {
            const float w = (width > 0 && width <= col) ? width : col;
            items.push_back ({ text, font, (W - w) / 2, y, w, h, style, order++ });
            y += h;
        };

        add ({}, engraved (12, 0), Style::mark, 76 * k, juce::jmin (620 * k, col));
        y += 18 * k;
        add ("THANK YOU", engraved (12, 0.5f), Style::header, 18, 0);
        add (title + " exists because of these people.", engraved (11.5f, 0.05f), Style::caption, 18, 0);
        y += 22 * k;

        const auto nameFont = engraved (v, 0.1f);
        const float gap = 30 * k;
        const float rh = 1.75f * v;
        std::vector<std::pair<juce::String, float>> row;
        float rw = 0;

        const auto flush = [&] {
            if (row.empty())
                return;

            float sum = 0;
            for (auto& [text, width] : row)
                sum += width;

            // Centres the row: with col 1100, gap 30 and names 100 and 200 wide, the row takes 330
            // and starts 385 into the column.
            float x = colX + (col - (sum + (float) (row.size() - 1) * gap)) / 2;
            for (auto& [text, width] : row)
            {
                items.push_back ({ text, nameFont, x - 2, y, width + 4, rh, Style::name, order++ });
                x += width + gap;
            }
            y += rh;
            row.clear();
        };

        for (const auto& entry : entries)
        {
            const auto text = textOf (entry.text);
            const auto detail = textOf (entry.detail);

            if (entry.kind == 1)
            {
                const auto upper = text.toUpperCase();
                const float tw = nameFont.getStringWidthFloat (upper);
                // rw already counts the gaps inside the row, so only the new one is added. A name
                // wider than the column still goes on an empty row.
                if (! row.empty() && rw + gap + tw > col)
                {
                    flush();
                    rw = 0;
                }
                rw += tw + (row.empty() ? 0 : gap);
                row.push_back ({ upper, tw });
                continue;
            }

            // Any kind other than a name ends the row. flush() leaves rw alone, so it is reset
            // here as it is after a wrap.
            flush();
            rw = 0;

            if (entry.kind == 4)
            {
                add (text.toUpperCase(), engraved (2.1f * v, 0.22f), Style::title, 2.6f * v, 0);
                add (detail, engraved (13, 0), Style::caption, detail.length() < 91 ? 20.0f : 38.0f, 600);
            }
            else if (entry.kind == 0)
            {
                y += 18 * k;
                add (text, engraved (10.5f, 0.6f), Style::header, 20, 0);
                y += 8 * k;
            }
            else if (entry.kind == 3)
            {
                y += 34 * k;
                add (text.toUpperCase(), engraved (1.15f * v, 0.16f), Style::title, 1.9f * v, 0);
                add (detail, engraved (13, 0), Style::caption, 20, 600);
            }
        }

        // The last names may have no entry after them to end their row.
        flush();
        contentHeight = y + 24 * k;
    };

    // The names shrink half a point at a time until everything fits, but never below 11.
    for (float v = 17;; v -= 0.5f)
    {
        build (v);
        if (v <= 11 || contentHeight <= avail)
            break;
    }

    if (contentHeight < avail)
        for (auto& item : items)
            item.y += (avail - contentHeight) / 2;

    // A new size can shorten the scroll range, so the old position is clamped again.
    scrollBy (0);
}

void Page::scrollBy (float delta)
{
    // Content 900 high in a page 630 high has 600 above the footer, so scroll may reach 300.
    const float most = juce::jmax (contentHeight - ((float) getHeight() - kFooter), 0.0f);
    scroll = juce::jmin (juce::jmax (scroll + delta, 0.0f), most);
    repaint();
}

void Page::close()
{
    stopTimer();
    if (onClose)
        onClose();
}

void Page::timerCallback()
{
    // The clock counts ticks, not wall time, so a stalled message loop never skips the fade.
    const int period = getTimerInterval();
    elapsed += (float) period / 1000.0f;
    // At 33 ms a tick this comes after 91 ticks; the period test keeps the timer from being
    // restarted at each later tick.
    if (elapsed > 3 && period <= 59)
        startTimer (66);
    repaint();
}

bool Page::keyPressed (const juce::KeyPress& key)
{
    // Returning false passes the key on to the parent, so shortcuts with a modifier can still work
    // there.
    const auto mods = key.getModifiers();
    if (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey || code == juce::KeyPress::spaceKey)
    {
        close();
        return true;
    }

    const float step = code == juce::KeyPress::upKey       ? -120.0f
                       : code == juce::KeyPress::downKey   ? 120.0f
                       : code == juce::KeyPress::pageUpKey ? -500.0f
                       : code == juce::KeyPress::pageDownKey ? 500.0f
                                                             : 0.0f;
    if (step == 0)
        return false;

    scrollBy (step);
    return true;
}

void Page::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // deltaY is positive for a turn upwards, which must lower scroll: 0.25 moves the page 40
    // pixels back towards its top.
    scrollBy (-160.0f * wheel.deltaY);
}

void Page::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];
        if (item.style == Style::name && juce::Rectangle<float> (item.x, item.y - scroll, item.w, item.h).contains (e.position))
            found = i;
    }

    if (found != hovered)
    {
        hovered = found;
        repaint();
    }
}

void Page::mouseExit (const juce::MouseEvent&)
{
    if (hovered >= 0)
    {
        hovered = -1;
        repaint();
    }
}

void Page::mouseUp (const juce::MouseEvent&)
{
    close();
}
} // namespace vesk::thanks
