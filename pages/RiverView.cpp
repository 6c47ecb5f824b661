/*
 * Shows the audio device picker, a row per MIDI port and the list of products, and writes port
 * switches, clock settings and millisecond bars to the engine. The 500 ms timer compares the hub's
 * port lists with the ones last seen and calls rebuild() when they differ or the rig tree has
 * changed. rebuild() makes new rows only for changed ports, then refreshRows() copies the engine's
 * state into the controls without notifying, so nothing is written back. A bar in the hand is left
 * alone until it is let go.
 */
#include "RiverView.h"
#include "engine/RigEdits.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Shown.h"
#include "look/SliderTip.h"

namespace vesk::zanjara::ui
{
namespace
{
/** An ON / FOLLOW / CLOCK switch: a field with an LED. */
class Key : public juce::ToggleButton
{
public:
    Key (const juce::String& text, juce::Colour led) : juce::ToggleButton (text), ledColour (led) {}

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto& p = getPalette (currentSkin());
        const bool lit = getToggleState();
        LookAndFeel::drawField (g, getLocalBounds().toFloat().reduced (1.0f), highlighted);

        const float top = 1.0f + (float) (getHeight() - 2) / 2.0f - 3.5f;
        g.setColour (lit ? ledColour : p.p3.brighter (0.2f));
        g.fillEllipse (7.5f, top, 7.0f, 7.0f);

        g.setFont (LookAndFeel::font (10.5f));
        g.setColour (lit ? p.p8 : legible::reach (p.p7, p.p1, 5.0f));
        g.drawText (getButtonText(), 19, 1, juce::jmax (getWidth() - 20, 0), getHeight() - 2,
                    juce::Justification::centredLeft, true);
    }

    juce::Colour ledColour;
};

void barSlider (juce::Slider& s, double hi, double interval)
{
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    s.setRange (0.0, hi, interval);
    s.setTextValueSuffix (" ms");
}

// A bar in the hand: dragging or under a pressed button. Such a bar writes once, at the drag's
// end, and is never set from the rig.
bool held (const RiverView::MsBar& s) { return s.dragging || s.isMouseButtonDown(); }

// Value changes between the start and end of a drag are dropped, and the end writes the final
// value once. A change while the bar isn't held is written at once. The lambdas are stored in the
// bar they refer to, so the reference can't outlive it.
void writesAtDragEnd (RiverView::MsBar& s, std::function<void (double)> write)
{
    s.onDragStart = [&s] { s.dragging = true; };
    s.onDragEnd = [&s, write]
    {
        s.dragging = false;
        write (s.getValue());
    };
    s.onValueChange = [&s, write]
    {
        if (! held (s))
            write (s.getValue());
    };
}

// Takes the next `amount` px (never more than is left, never less than 0).
juce::Rectangle<int> cutLeft (juce::Rectangle<int>& r, int amount) { return r.removeFromLeft (juce::jmax (0, amount)); }
juce::Rectangle<int> cutTop (juce::Rectangle<int>& r, int amount) { return r.removeFromTop (juce::jmax (0, amount)); }

// The line stands about where the first row would be, so it suits only a panel without rows. Low
// panels squeeze it: 70 px of height leaves 70 - 58 = 12 px, and 58 or less leaves none.
juce::Rectangle<int> noticeLine (juce::Rectangle<int> panel)
{
    return { panel.getX() + 14, panel.getY() + 44, juce::jmax (panel.getWidth() - 28, 0),
             juce::jlimit (0, 16, panel.getHeight() - 58) };
}

// The strip the LOOKAHEAD slider and its label share.
juce::Rectangle<int> lookaheadStrip (juce::Rectangle<int> outArea) { return outArea.reduced (12).removeFromBottom (24); }

// Highest LOOKAHEAD the engine plays: a box may be late by up to this much and still land with the rig.
constexpr double kMaxLookaheadMs = 200.0;
constexpr double kMaxLateMs = 100.0;
} // namespace

RiverView::RiverView (Engine& e, juce::AudioDeviceManager* dm, std::function<void (const juce::String&)> s,
                      std::function<void()> r)
    : engine (&e), deviceManager (dm), say (std::move (s)), rescan (std::move (r))
{
    // Without a device manager there is no selector, and paint() puts a line of text in its place.
    if (deviceManager != nullptr)
    {
        selector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 32, 1, 32, false, false,
                                                                         false, false);
        addAndMakeVisible (*selector);
    }

    addAndMakeVisible (clockButton);
    clockButton.setTooltip ("The rig keeps its own time (the TEMPO in the header). FOLLOW on a MIDI IN hands the "
                            "time to that box instead");
    clockButton.onClick = [this] { engine->setFollow ({}); };

    addAndMakeVisible (rescanButton);
    rescanButton.setTooltip ("Read the plug-in folders again: for a VESK product installed while VESK HOST was open");
    rescanButton.onClick = [this]
    {
        if (rescan)
            rescan();
        rebuild();
    };

    addAndMakeVisible (lookahead);
    barSlider (lookahead, kMaxLookaheadMs, 1.0);
    setSliderTip (lookahead, "LINE UP: LOOKAHEAD holds every VESK product back this many ms, so a box (a MIDI OUT, or a "
                             "HARDWARE field) late by less than it lands with them. 0 = off");
    writesAtDragEnd (lookahead, [this] (double ms) { engine->setLookahead (ms); });

    engine->rigTree.addListener (this);
    rebuild();
    startTimer (500);
}

RiverView::~RiverView() { engine->rigTree.removeListener (this); }

// Asks only about the LATE bars, because makeRows() destroys those. The lookahead bar is a member
// and lives through a rebuild.
bool RiverView::sliderHeld() const
{
    for (const auto& row : outs)
        if (row->late != nullptr && held (*row->late))
            return true;
    return false;
}

void RiverView::rebuild()
{
    needsRebuild = false;
    const auto inputs = engine->hub.inputs();
    const auto outputs = engine->hub.outputs();

    // The follow-tempo write-back alone changes the rig every 33 ms: rows are made again only when
    // the ports themselves change, and never while a LATE slider is in the hand.
    if (inputs != knownInputs || outputs != knownOutputs)
    {
        if (sliderHeld())
        {
            // Making rows now would delete the bar in mid-drag. The known lists stay as they were
            // and the flag is up, so the timer tries again every 500 ms until the bar is let go.
            needsRebuild = true;
            return;
        }
        knownInputs = inputs;
        knownOutputs = outputs;
        makeRows (inputs, outputs);
    }
    refreshRows();
    // Called by hand because new rows have no bounds yet, and the view's own size hasn't changed.
    resized();
    repaint();
}

void RiverView::makeRows (const juce::StringArray& inputs, const juce::StringArray& outputs)
{
    // Destroying a component takes it out of its parent, so clearing the lists is enough to remove
    // the old controls.
    ins.clear();
    outs.clear();
    const auto led = getPalette (currentSkin()).p10;

    for (const auto& name : inputs)
    {
        auto row = std::make_unique<Row>();
        row->name = name;
        row->on = std::make_unique<Key> ("ON", led);
        row->on->setTooltip ("ON: this port plays the products it's dug into, and EVERY MIDI IN");
        // The lambda holds a copy of the name, since the array it came from is gone by the time of
        // a click. It flips what the engine says now, not what the key shows.
        row->on->onClick = [this, name] { engine->setPortOn ("in", name, ! engine->portOn ("in", name)); };
        row->extra = std::make_unique<Key> ("FOLLOW", led);
        row->extra->setTooltip ("FOLLOW: the rig takes its tempo and START / STOP from this box's MIDI clock");
        // A click on the port already being followed passes an empty name, as the clock button
        // does, and the rig keeps its own time again.
        row->extra->onClick = [this, name]
        { engine->setFollow (engine->rigTree[rig::follow].toString() == name ? juce::String() : name); };
        addAndMakeVisible (*row->on);
        addAndMakeVisible (*row->extra);
        ins.push_back (std::move (row));
    }

    for (const auto& name : outputs)
    {
        auto row = std::make_unique<Row>();
        row->name = name;
        row->on = std::make_unique<Key> ("ON", led);
        row->on->setTooltip ("ON: gates can run MIDI to this port (ILVEN into a hardware synth, TORVEL into a drum "
                             "machine)");
        row->on->onClick = [this, name] { engine->setPortOn ("out", name, ! engine->portOn ("out", name)); };
        row->extra = std::make_unique<Key> ("CLOCK", led);
        row->extra->setTooltip ("CLOCK: the rig's MIDI clock (24 ppq) with START, STOP and SONG POSITION goes out here");
        row->extra->onClick = [this, name] { toggleClock (name); };
        row->late = std::make_unique<MsBar>();
        auto* late = row->late.get();
        barSlider (*late, kMaxLateMs, 0.5);
        setSliderTip (*late, "LATE: how late this box sounds after its notes and clock arrive (ms). With a LOOKAHEAD, "
                             "they leave this much earlier, so it lands with the rig");
        writesAtDragEnd (*late, [this, name] (double ms) { engine->setPortLate (name, ms); });
        addAndMakeVisible (*row->on);
        addAndMakeVisible (*row->extra);
        addAndMakeVisible (*late);
        outs.push_back (std::move (row));
    }
}

void RiverView::refreshRows()
{
    // Skips a held bar, or the rig's older value would pull it back under the hand.
    // dontSendNotification keeps onValueChange quiet, so a refresh doesn't turn into a write to
    // the engine.
    if (! held (lookahead))
        lookahead.setValue (shown (engine->rigTree.getProperty (rig::lookahead, 0.0), 0.0), juce::dontSendNotification);

    const auto led = getPalette (currentSkin()).p10;
    const auto follow = engine->rigTree[rig::follow].toString();
    for (auto& row : ins)
    {
        row->on->setToggleState (engine->portOn ("in", row->name), juce::dontSendNotification);
        row->extra->setToggleState (follow == row->name, juce::dontSendNotification);
    }
    for (auto& row : outs)
    {
        row->on->setToggleState (engine->portOn ("out", row->name), juce::dontSendNotification);
        row->extra->setToggleState (engine->portClock (row->name), juce::dontSendNotification);
        if (! held (*row->late))
            row->late->setValue (shown (engine->portLate (row->name), 0.0), juce::dontSendNotification);
    }
    for (auto* list : { &ins, &outs })
        for (auto& row : *list)
            for (auto* key : { row->on.get(), row->extra.get() })
            {
                // The cast holds because makeRows() puts nothing but Key objects into on and
                // extra. The colour is renewed here as rows can outlive a change of skin.
                static_cast<Key*> (key)->ledColour = led;
                key->repaint();
            }
}

// Flips the clock flag of one output port straight in the rig tree. The undo manager goes into
// each edit, so undo can take back a newly made PORTS node as well.
void RiverView::toggleClock (const juce::String& name)
{
    auto& undo = engine->undoManager;
    const bool was = engine->portClock (name);
    // While a batch is running no step is opened here, and the edits fall under the batch.
    if (engine->batchDepth == 0)
        Engine::step (undo, "CLOCK TO " + name + (was ? " OFF" : " ON"));
    auto ports = engine->rigTree.getChildWithName (rig::PORTS);
    if (! ports.isValid())
    {
        ports = juce::ValueTree (rig::PORTS);
        engine->rigTree.appendChild (ports, &undo);
    }
    auto port = portEntry (ports, "out", name, &undo);
    port.setProperty (rig::clock, ! was, &undo);
    // Turning the clock on switches the port on too; turning it off leaves the port as it is.
    if (! was)
        port.setProperty (rig::on, true, &undo);
}

void RiverView::resized()
{
    auto area = getLocalBounds().reduced (2);
    // A view 1000 px wide leaves 996, so c = (996 - 24) / 3 = 324: the interface gets 364, MIDI IN
    // 304, and the right column the 304 left after two gaps of 12. In a narrow view c - 20 drops
    // below 0, which cutLeft() turns into 0.
    const int c = (area.getWidth() - 24) / 3;
    interfaceArea = cutLeft (area, c + 40);
    cutLeft (area, 12);
    inArea = cutLeft (area, c - 20);
    cutLeft (area, 12);
    auto right = area;
    outArea = cutTop (right, juce::jmin (right.getHeight(), right.getHeight() / 2 + 40));
    cutTop (right, 12);
    productsArea = right;

    if (selector != nullptr)
        selector->setBounds (interfaceArea.getX() + 12, interfaceArea.getY() + 40,
                             juce::jmax (0, interfaceArea.getWidth() - 24), juce::jmax (0, interfaceArea.getHeight() - 52));

    auto layRows = [] (std::vector<std::unique_ptr<Row>>& rows, juce::Rectangle<int> panel)
    {
        // Rows come every 30 px, 26 plus a gap of 4, and those past the bottom shrink to no
        // height. The order of the cuts matters: keys off the right, then the LATE bar if there is
        // one, and the name gets the rest. A 304 px panel leaves an output's name 304 - 24 - 150 -
        // 74 = 56 px.
        auto rowArea = panel.reduced (12);
        cutTop (rowArea, 30);
        for (auto& row : rows)
        {
            auto r = cutTop (rowArea, 26);
            cutTop (rowArea, 4);
            auto keys = r.removeFromRight (150);
            if (row->late != nullptr)
                row->late->setBounds (r.removeFromRight (74).reduced (2, 3));
            row->on->setBounds (keys.removeFromLeft (64).reduced (1, 3));
            keys.removeFromLeft (6);
            row->extra->setBounds (keys.reduced (1, 3));
            row->bounds = r;
        }
    };
    layRows (ins, inArea);
    layRows (outs, outArea);

    // paint() gives the label the first 146 px of the same strip, so the bar starts at 150. Change
    // the two together.
    lookahead.setBounds (lookaheadStrip (outArea).withTrimmedLeft (150));
    clockButton.setBounds (inArea.reduced (12).removeFromBottom (28).removeFromLeft (180));
    rescanButton.setBounds (productsArea.reduced (12).removeFromBottom (28).removeFromLeft (230));
}

void RiverView::paint (juce::Graphics& g)
{
    const auto& p = getPalette (currentSkin());
    LookAndFeel::drawPanel (g, interfaceArea.toFloat(), "01  THE INTERFACE", true);
    LookAndFeel::drawPanel (g, inArea.toFloat(), "02  MIDI IN", true);
    LookAndFeel::drawPanel (g, outArea.toFloat(), "03  MIDI OUT", true);
    LookAndFeel::drawPanel (g, productsArea.toFloat(), "04  THE PRODUCTS", true);

    g.setFont (LookAndFeel::font (11.0f));
    g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
    for (auto* list : { &ins, &outs })
        for (const auto& row : *list)
            g.drawFittedText (row->name, row->bounds.getX(), row->bounds.getY(), juce::jmax (row->bounds.getWidth(), 6) - 6,
                              row->bounds.getHeight(), juce::Justification::centredLeft, 1, 0.7f);
    g.drawText ("LINE UP: LOOKAHEAD", lookaheadStrip (outArea).withWidth (146), juce::Justification::centredLeft, true);

    const auto dim = legible::reach (p.p7, p.p1, 5.0f);
    g.setFont (LookAndFeel::data (9.0f));
    g.setColour (dim);
    if (ins.empty())
        g.drawText ("NO MIDI PORTS COMING IN. PLUG IN A CONTROLLER", noticeLine (inArea),
                    juce::Justification::centredLeft, true);
    if (outs.empty())
        g.drawText ("NO MIDI PORTS GOING OUT", noticeLine (outArea), juce::Justification::centredLeft, true);
    if (selector == nullptr)
        g.drawText ("THE AUDIO INTERFACE IS CHOSEN HERE IN THE APP", noticeLine (interfaceArea),
                    juce::Justification::centredLeft, true);

    const auto follow = engine->rigTree[rig::follow].toString();
    const auto tempo = juce::String (engine->clock.tempo.load(), 1);
    const auto inner = inArea.reduced (14);
    // This line starts 14 + 48 = 62 px above the panel's bottom and is 14 high, so it ends at 48.
    // The clock button's top edge is at 12 + 28 = 40, which leaves 8 px between them.
    const juce::Rectangle<int> clockLine (inner.getX(), inner.getBottom() - juce::jmin (inner.getHeight(), 48),
                                          inner.getWidth(), juce::jmin (inner.getHeight(), 14));
    if (follow.isNotEmpty())
    {
        g.setColour (p.p10);
        g.drawText ("CLOCK: FOLLOWING " + follow + "  |  " + tempo + " BPM", clockLine, juce::Justification::centredLeft, true);
    }
    else
        g.drawText ("CLOCK: THE RIG'S OWN  |  " + tempo + " BPM", clockLine, juce::Justification::centredLeft, true);

    const auto products = engine->maker.products();
    auto list = productsArea.reduced (14);
    cutTop (list, 30);
    // Keeps room for the rescan button: the list ends 14 + 36 = 50 px above the panel's bottom,
    // and the button starts at 40.
    list.removeFromBottom (juce::jmin (36, list.getHeight()));
    const auto count = cutTop (list, 14);
    cutTop (list, 4);
    g.setColour (dim);
    g.drawText (juce::String ((int) products.size()) + " VESK PRODUCTS ON THIS COMPUTER", count,
                juce::Justification::centredLeft, true);

    g.setFont (LookAndFeel::font (10.5f));
    const int cw = list.getWidth() / 3;
    for (size_t i = 0; i < products.size(); ++i)
    {
        // Three columns, filled row by row: index 7 goes to column 7 % 3 = 1 and row 7 / 3 = 2,
        // which is 28 px down. The first row that doesn't fit whole ends the loop, as later ones
        // lie lower still; the count above still gives the full number.
        const int top = list.getY() + (int) (i / 3) * 14;
        if (top + 14 > list.getBottom())
            break;
        const auto& product = products[i];
        g.setColour (product.kind == rig::kEffect      ? p.p9
                     : product.kind == rig::kMidiTool ? p.p10
                                                      : p.p8.withAlpha ((juce::uint8) 0xcc));
        g.drawText (rig::shortName (product.name), list.getX() + (int) (i % 3) * cw, top, cw - 4, 14,
                    juce::Justification::centredLeft, true);
    }
}

// Only a flag, so the frequent tempo write-back costs at most one rebuild per timer tick.
void RiverView::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { needsRebuild = true; }
void RiverView::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { needsRebuild = true; }
void RiverView::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { needsRebuild = true; }
void RiverView::valueTreeRedirected (juce::ValueTree&) { needsRebuild = true; }

void RiverView::timerCallback()
{
    // Comparing the port lists on each tick shows a port that comes or goes within about half a
    // second, even when the rig tree is unchanged.
    if (needsRebuild || engine->hub.inputs() != knownInputs || engine->hub.outputs() != knownOutputs)
        rebuild();
    // paint() reads the products from the engine, so repainting this panel is enough to show a
    // changed list; no rebuild is needed for it.
    repaint (productsArea.getIntersection (getLocalBounds()));
}
} // namespace vesk::zanjara::ui
