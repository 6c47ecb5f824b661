/*
 * Builds the main window and keeps its header, pages and status line in step with the engine.
 * Everything sits on a canvas of fixed size that is scaled and centred in the window, so layout is
 * in canvas units and a resize changes only a transform. User actions go out through callbacks to
 * the engine or the hooks; changes come back through the rig tree's listener, the engine's status
 * callback and a timer. Those links hold a pointer to the window, so the destructor cuts them
 * before the members go.
 */
#include "ZanjaraMain.h"
#include "LearnMenu.h"
#include "host/Fit.h"
#include "look/Wordmark.h"
#include "mixer/HistoryPanel.h"
#include "mixer/MidiGateEditor.h"
#include "mixer/MixerView.h"
#include "mixer/RandomDock.h"
#include "mixer/SceneBar.h"
#include "pages/DitchView.h"
#include "pages/GatesView.h"
#include "pages/RiverView.h"
#include <cmath>

namespace vesk::zanjara
{
namespace
{
const juce::Rectangle<int> kStatusBand { 0, 44, fit::kDesignWidth, 22 };

const char* const kTabTexts[] = { "01  THE DITCH", "02  THE GATES", "03  THE RIVER", "04  THE MIXER" };
const char* const kTabTips[] = {
    "THE DITCH: the rig from above. Drag from a spout to dig a gate",
    "THE GATES: every gate at once, audio and MIDI",
    "THE RIVER: the audio interface, MIDI ports, clock in and out",
    "THE MIXER: a strip for every product (level, pan, MUTE, SOLO, sends to the returns) and the MASTER"
};

const char* const kRandomTip = "RANDOM: roll the rig's levels, sends and routes (never the inside of a product: each has its own die)";
const char* const kUndoTip = "UNDO (ctrl-Z)";
const char* const kRedoTip = "REDO (ctrl-shift-Z)";
const char* const kHistoryTip = "HISTORY: every change, newest at the top; click one to go back to it";
const char* const kResetTip = "RESET: choose what goes back to the start, part by part. UNDO takes it back";
const char* const kTempoTip = "TEMPO for the whole rig: every product's SYNC, MAREVA TIDE and sequencers follow it. "
                              "Drag up / down (SHIFT: fine), the wheel; double-click: 120; right-click: MIDI LEARN";

constexpr juce::uint32 kStatusMs = 6000;

// Leaves a margin of 8 on each side, so the page area 18, 96, 1144, 608 becomes 26, 104, 1128,
// 592. An area narrower than 16 gives width 0, not a negative one.
juce::Rectangle<int> insetPage (juce::Rectangle<int> area)
{
    return { area.getX() + 8, area.getY() + 8, juce::jmax (0, area.getWidth() - 16), juce::jmax (0, area.getHeight() - 16) };
}
} // namespace

// A text set at 4294967000 and checked at 5000, after the wrap, is 5296 ms old and stays. Exactly
// 6000 ms still counts as fresh. A waiting MIDI learn holds its text however old it is; once the
// learn ends, an old text goes at the next check.
bool statusExpired (juce::uint32 now, juce::uint32 since, bool learnWaiting)
{
    // Unsigned difference: the counter wrapping does not keep a text for ever.
    return now - since > kStatusMs && ! learnWaiting;
}

//==============================================================================
MainComponent::Content::Content (MainComponent& o) : owner (o) {}

MainComponent::Content::~Content() = default;

// JUCE calls this only when the canvas's size changes, and that size is constant, so a new window
// size never leads here.
void MainComponent::Content::resized()
{
    owner.layoutContent();
}

//==============================================================================
MainComponent::MainComponent (Engine& e, Hooks h)
    : engine (e),
      hooks (std::move (h)),
      randomKey (0, kRandomTip),
      undoKey (1, kUndoTip),
      redoKey (2, kRedoTip),
      historyKey (3, kHistoryTip),
      resetKey (4, kResetTip),
      midiKey (5, midiTip (false))
{
    setLookAndFeel (&lookAndFeel);
    installAsDefault (lookAndFeel);
    setWantsKeyboardFocus (true);
    tooltipWindow.setName ("tooltip");

    // Both fill every pixel they cover (the skins' window colour is opaque): nothing under them
    // needs painting first.
    setOpaque (true);
    content.setOpaque (true);
    addAndMakeVisible (content);

    if (hooks.settings != nullptr)
    {
        // 0 is VESK and any other stored number ZANJARA, which is also the skin when nothing is
        // stored. Without settings the current skin is left as it is.
        currentSkin() = hooks.settings->getIntValue ("skin", 1) == 0 ? VESK : ZANJARA;
        lookAndFeel.applyColours();
        sendLookAndFeelChange();
        repaint();
    }

    nameSpot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    nameSpot.setTooltip ("THANK YOU: the people behind this");
    nameSpot.onClick = [this] { showThanks(); };
    content.addAndMakeVisible (nameSpot);

    buildHeader();
    buildPages();

    content.addChildComponent (thanksPage);
    // Every way of closing the credits should go through this callback, as Esc does: it stops the
    // page's timer and hands the keyboard back, without which the shortcuts would stay silent.
    // JUCE allows a focus grab only on a component that is showing, hence the test.
    thanksPage.onClose = [this]
    {
        thanksPage.stopTimer();
        thanksPage.setVisible (false);
        if (isShowing())
            grabKeyboardFocus();
    };

    // Both this callback and the listener below hold a bare pointer to the window; the destructor
    // takes them back.
    engine.onStatus = [this] (const juce::String& text) { say (text); };
    engine.rigTree.addListener (this);

    page = ditchPage;
    ditch->setVisible (true);
    gates->setVisible (false);
    river->setVisible (false);
    mixer->setVisible (false);
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setToggleState (i == 0, juce::dontSendNotification);
    repaint();

    refreshHeader();
    // Must come after buildHeader and buildPages. It triggers resized(), which gives the canvas
    // its one size and so runs layoutContent; pages made later would be skipped there and keep
    // empty bounds.
    setSize (fit::kDesignWidth, fit::kDesignHeight);
    // About 15 ticks a second, which bounds how late a status text disappears.
    startTimer (66);
}

void MainComponent::buildHeader()
{
    // The handlers below take a copy of this lambda, because they run long after the function has
    // returned. The copy holds only the window's pointer.
    const auto statusCallback = [this] (const juce::String& text) { say (text); };

    rigButton.setTooltip ("THE RIG: factory rigs, your rigs, NEW, OPEN, SAVE AS. A rig is every product with its sound, "
                          "every gate, the tempo and the MIDI ports, in one file");
    saveButton.setTooltip ("SAVE the rig (ctrl-S)");
    addButton.setTooltip ("ADD a VESK product to the rig. An instrument or effect runs straight to the main out; dig from there");
    tempoField.setTooltip (kTempoTip);
    tempoField.onChange = [this] (double bpm, bool first) { engine.setTempo (bpm, first); };
    tempoField.onLearn = [this, statusCallback] { showLearnMenu (engine, "tempo", &tempoField, statusCallback); };
    playButton.setTooltip ("PLAY / STOP the whole rig (SPACE). PLAY starts from bar 1, so every sequencer starts over. "
                           "SHIFT-click: carry on from where it stopped. Right-click: MIDI LEARN");
    playButton.onLearn = [this, statusCallback] { showLearnMenu (engine, "play", &playButton, statusCallback); };
    recButton.setTooltip ("REC: records the master and every strip as WAVs, starting on the next bar (bar 1 when PLAY starts it). "
                          "Press again: it ends on the next bar line, so a take is always whole bars. Takes land in MY TAKES "
                          "(the RIG menu). Esc: lets go while it waits, ends the take while it records. Right-click: MIDI LEARN");
    recButton.onLearn = [this, statusCallback] { showLearnMenu (engine, "rec", &recButton, statusCallback); };

    for (auto* c : std::initializer_list<juce::Component*> { &rigButton, &saveButton, &addButton, &tempoField, &playButton, &recButton })
        content.addAndMakeVisible (c);

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        auto& tab = tabs[i];
        tab.setButtonText (kTabTexts[i]);
        tab.setTooltip (kTabTips[i]);
        // A click must not light a tab by itself. showPage sets the tabs' states, so they also
        // follow a page change from the keyboard.
        tab.setClickingTogglesState (false);
        tab.onClick = [this, i] { showPage ((Page) i); };
        content.addAndMakeVisible (tab);
    }

    // The range the size menu offers.
    skinKey.setTooltip ("SKIN (ZANJARA / VESK) and SIZE (50 to 175 %)");
    for (auto* key : std::initializer_list<juce::Button*> { &randomKey, &undoKey, &redoKey, &historyKey, &resetKey, &midiKey })
    {
        // The constructor handed each of these keys its tip text, and the key carries it as its
        // name.
        key->setTooltip (key->getName());
        content.addAndMakeVisible (key);
    }
    content.addAndMakeVisible (skinKey);

    installHeaderActions();
}

void MainComponent::buildPages()
{
    const auto statusCallback = [this] (const juce::String& text) { say (text); };
    // The hook is looked up when a product is opened, not when the page is built. With no hook
    // set, the request does nothing.
    const auto openProduct = [this] (const juce::String& uid)
    {
        if (hooks.openProduct)
            hooks.openProduct (uid);
    };
    const auto rescan = [this]
    {
        if (hooks.rescan)
            hooks.rescan();
    };

    ditch = std::make_unique<ui::DitchView> (engine, statusCallback, openProduct);
    // What the canvas draws under the page: THE DITCH keeps it in its own still picture and
    // covers it, so the canvas draws nothing there while it shows.
    ditch->setBeneath ([this] (juce::Graphics& g)
    {
        // Moves canvas coordinates into the page's own: with the page at 18, 96, the canvas point
        // 18, 96 lands on 0, 0. The position is read at each call, so the picture stays aligned if
        // the page is moved.
        g.addTransform (juce::AffineTransform::translation ((float) -ditch->getX(), (float) -ditch->getY()));
        content.paintUnderlay (g);
    });
    gates = std::make_unique<ui::GatesView> (engine, statusCallback);
    river = std::make_unique<ui::RiverView> (engine, hooks.deviceManager, statusCallback, rescan);
    content.addAndMakeVisible (*ditch);
    content.addChildComponent (*gates);
    content.addChildComponent (*river);
    mixer = std::make_unique<ui::MixerView> (engine, statusCallback, openProduct);
    content.addChildComponent (*mixer);
    sceneBar = std::make_unique<ui::SceneBar> (engine, statusCallback);
    content.addAndMakeVisible (*sceneBar);
}

MainComponent::~MainComponent()
{
    // JUCE deletes a parentless call-out only after the application has destroyed the engine.
    ui::MidiGateEditor::closeAll();
    stopTimer();
    // The engine outlives the window. Left in place, its next status text or rig change would call
    // into a destroyed object.
    engine.onStatus = nullptr;
    engine.rigTree.removeListener (this);
    // The docks and the history panel go while the look and feel is still installed and the engine
    // alive.
    randomDock.reset();
    resetDock.reset();
    history.reset();
    removeAsDefault (lookAndFeel);
    // JUCE requires that no component still uses a look and feel when it is destroyed, and this
    // one is a member of the window.
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::AffineTransform MainComponent::canvasTransform() const
{
    // Scales first, then shifts by half of what is left over: a window 40 pixels wider than the
    // scaled canvas gets 20 on either side. paint() relies on this same transform to find the
    // margins.
    const auto s = fit::canvasScale (getWidth(), getHeight());
    return juce::AffineTransform::scale (s).translated (((float) getWidth() - (float) fit::kDesignWidth * s) / 2.0f,
                                                        ((float) getHeight() - (float) fit::kDesignHeight * s) / 2.0f);
}

void MainComponent::resized()
{
    // Only the transform changes: the canvas is never laid out again for a window size.
    content.setBounds (0, 0, fit::kDesignWidth, fit::kDesignHeight);
    content.setTransform (canvasTransform());
}

// Rounded up so the last part of a pixel is not cut off. If the two words came to 480 units, 480 *
// 15 / 48 + 16.5 = 166.5 would give 167. The left half of the header is placed from this width.
int MainComponent::wordmarkWidth()
{
    return (int) std::ceil ((mark::wordUnits ("VESK") + mark::wordUnits ("HOST")) * 15.0f / 48.0f + 16.5f);
}

// Rows are chips divided by chips per row, rounded up. Ten chips in the random dock, six to a row,
// give (10 + 5) / 6 = 2 rows and a height of 176; five in the reset dock give one row and 146. The
// test for no chips also prevents a division by zero. Both docks end at x 1158, in line with the
// skin key.
juce::Rectangle<int> MainComponent::dockBounds (bool reset, int chips)
{
    const int perRow = reset ? 8 : 6;
    // A dock without chips has no row of them.
    const int rows = chips < 1 ? 0 : (chips + juce::jmin (chips, perRow) - 1) / juce::jmin (chips, perRow);
    return reset ? juce::Rectangle<int> (498, 98, 660, 116 + 30 * rows) : juce::Rectangle<int> (598, 98, 560, 116 + 30 * rows);
}

// Positions are canvas units. From the rig button to REC each control is placed from its left
// neighbour, so a wider wordmark pushes them all right, while the keys from x 938 on are fixed.
// Widening the left group therefore eats into the gap before the random key, where timerCallback
// also repaints a strip beside REC.
void MainComponent::layoutContent()
{
    const int m = wordmarkWidth();
    nameSpot.setBounds (18, 12, m + 8, 32);

    rigButton.setBounds (m + 44, 14, 230, 30);
    saveButton.setBounds (rigButton.getRight() + 8, 17, 54, 24);
    addButton.setBounds (saveButton.getRight() + 6, 17, 62, 24);
    tempoField.setBounds (addButton.getRight() + 18, 15, 96, 28);
    playButton.setBounds (tempoField.getRight() + 8, 17, 60, 24);
    recButton.setBounds (playButton.getRight() + 6, 17, 50, 24);

    int x = 938;
    // Steps of 32 put the six keys at 938 ... 1098. The last ends at 1126, 4 units before the skin
    // key, so another key in this row would need the start moved left.
    for (auto* key : std::initializer_list<juce::Component*> { &randomKey, &undoKey, &redoKey, &historyKey, &resetKey, &midiKey })
    {
        key->setBounds (x, 15, 28, 28);
        x += 32;
    }
    skinKey.setBounds (1130, 15, 28, 28);

    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setBounds (18 + 150 * (int) i, 68, 142, 22);
    if (sceneBar != nullptr)
        sceneBar->setBounds (708, 68, 450, 22);

    pageArea = { 18, 96, 1144, 608 };
    // THE DITCH fills the whole page area because it draws the canvas's background itself; the
    // other pages are inset so the canvas shows around them.
    if (ditch != nullptr)
        ditch->setBounds (pageArea);
    for (auto* p : std::initializer_list<juce::Component*> { gates.get(), river.get(), mixer.get() })
        if (p != nullptr)
            p->setBounds (insetPage (pageArea));

    layoutPanels();

    // Hidden credits are left alone here.
    if (thanksPage.isVisible())
        thanksPage.setBounds (content.getLocalBounds());
}

// The one place that changes the page after construction, for tabs and shortcuts alike. It needs
// the four pages built, as it does not test them for null.
void MainComponent::showPage (Page p)
{
    page = p;
    ditch->setVisible (p == ditchPage);
    gates->setVisible (p == gatesPage);
    river->setVisible (p == riverPage);
    mixer->setVisible (p == mixerPage);
    // These two are rebuilt on every showing, even when already in front; the other pages are only
    // made visible.
    if (p == gatesPage)
        gates->rebuild();
    else if (p == riverPage)
        river->rebuild();
    // No notification is sent: it would count as a click on the tab, and a tab's click calls
    // showPage again.
    for (size_t i = 0; i < tabs.size(); ++i)
        tabs[i].setToggleState ((int) i == (int) p, juce::dontSendNotification);
    repaint();
}

void MainComponent::showThanks()
{
    // The docks and the panel close first (keeping their state), so the credits lie over the
    // whole canvas alone.
    closeOtherPanels (nullptr);
    thanksPage.showOver (content);
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    // The canvas's own layer is opaque and covers every whole pixel of the canvas: only the
    // margins an aspect other than the canvas's leaves need the fill.
    const auto canvas = content.getLocalBounds().toFloat().transformedBy (canvasTransform());
    // Edges are rounded inwards, so a canvas from 10.4 to 989.6 excludes only 11 to 989. The
    // pixels it covers in part are still filled, as an opaque component has to paint all of its
    // area.
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (canvas.getX()), (int) std::ceil (canvas.getY()),
                                                                   (int) std::floor (canvas.getRight()),
                                                                   (int) std::floor (canvas.getBottom())));
    if (! g.isClipEmpty())
        g.fillAll (getPalette (currentSkin()).p0);
}

// Takes canvas units; JUCE applies the canvas's transform to find the window pixels. Anything
// outside the canvas is cut off first.
void MainComponent::repaintCanvas (juce::Rectangle<int> canvasArea)
{
    content.repaint (canvasArea.getIntersection (content.getLocalBounds()));
}

void MainComponent::timerCallback()
{
    refreshKeys();

    if (status.isNotEmpty())
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (statusExpired (now, statusTime, engine.learnTarget.isNotEmpty()))
        {
            status.clear();
            statusTime = now;
            repaintCanvas (kStatusBand);
        }
    }

    // Runs on every tick, whether or not anything changed there, and follows REC because that
    // button moves with the wordmark's width.
    repaintCanvas ({ recButton.getRight() + 10, 10, 190, 40 });
}

// A new text replaces the old one at once and starts its own six seconds. It touches components,
// so it belongs on the message thread.
void MainComponent::say (const juce::String& text)
{
    status = text;
    statusTime = juce::Time::getMillisecondCounter();
    repaintCanvas (kStatusBand);
}

void MainComponent::refreshHeader()
{
    const auto text = "RIG:  " + engine.rigTree[rig::name].toString().toUpperCase();
    if (rigButton.getButtonText() != text)
        rigButton.setButtonText (text);

    // During a drag the mouse owns the value; a refresh caused by some other change, such as a new
    // rig name, must not pull it away.
    if (! tempoField.dragging)
    {
        // As the transport reads it: a tempo from a file within 30 ... 300, one that is no number at 120.
        tempoField.value = Clock::clampTempo (engine.rigTree.getProperty (rig::tempo, 120.0));
        tempoField.repaint();
    }

    const auto follow = engine.rigTree[rig::follow].toString();
    // While a port leads the tempo the field is locked, and the tip says which port and where to
    // take the clock back. An empty follow restores the usual tip.
    tempoField.setEnabled (follow.isEmpty());
    tempoField.setTooltip (follow.isEmpty() ? juce::String (kTempoTip)
                                            : "TEMPO: following " + follow + "'s clock (THE RIVER > THE RIG'S OWN CLOCK takes it back)");
}

// Comparing trees tests for the same node, not equal contents, so a property called name on a
// child of the rig does not pass.
void MainComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The header shows the RIG's name, tempo and follow port only; a scene crossing writes
    // hundreds of other values on every tick.
    if (tree == engine.rigTree && (property == rig::name || property == rig::tempo || property == rig::follow))
        refreshHeader();
}

// Called when the engine's rig tree is pointed at another tree, as a single assignment does. No
// property changes are reported for that, so the header is read afresh.
void MainComponent::valueTreeRedirected (juce::ValueTree&)
{
    refreshHeader();
}

} // namespace vesk::zanjara
