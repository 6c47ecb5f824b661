/*
 * Builds, refreshes, lays out and paints one mixer strip, which stands for one field of the rig,
 * found by its uid. Changes go round in a loop: a control calls the engine, and refresh later
 * copies the rig's values back into the controls without notifying, so a refresh is never taken
 * for an edit. A control that is being dragged is left out of that copy. Each send has a knob on
 * this strip but keeps its value in a gate between this field and a return, and that gate may not
 * exist yet.
 */
#include "ChannelStrip.h"
#include "Meters.h"
#include "UndoSteps.h"
#include "look/Legible.h"
#include "look/LookAndFeel.h"
#include "look/Shown.h"
#include "look/SliderTip.h"
#include "window/LearnMenu.h"

namespace vesk::zanjara::ui
{
namespace
{
// Worked out on each call, so the text follows a change of palette at the next paint.
juce::Colour dim() { return legible::reach (currentPalette().p7, currentPalette().p1, 5.0f); }

// resetTo is in the knob's own range: 0 is the middle for a pan from -1 to 1 but the bottom end
// for a send from 0 to 1.
void makeKnob (juce::Slider& knob, double lo, double hi, double step, double resetTo, const juce::String& tip)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRange (lo, hi, step);
    knob.setDoubleClickReturnValue (true, resetTo);
    setSliderTip (knob, tip);
}
} // namespace

Lamp::Lamp (const juce::String& text, juce::Colour c) : colour (c)
{
    setButtonText (text);
    // A click does not flip the lamp by itself. The click handler changes the rig and the next
    // refresh sets the lamp from it, so it shows what the rig holds.
    setClickingTogglesState (false);
}

Lamp::~Lamp() = default;

void Lamp::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = currentPalette();
    const auto r = getLocalBounds().toFloat().reduced (1.0f);
    const bool lit = getToggleState();
    g.setColour (lit ? colour : p.p3);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (highlighted ? p.p8 : p.p2);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (lit ? p.p3 : dim());
    g.setFont (LookAndFeel::font (11.0f));
    g.drawText (getButtonText(), r, juce::Justification::centred, true);
}

MixerView::Strip::Light::Light()
{
    setClickingTogglesState (false);
    setTooltip ("ON / OFF. OFF keeps every setting");
}

MixerView::Strip::Light::~Light() = default;

void MixerView::Strip::Light::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    LookAndFeel::drawLamp (g, getLocalBounds().toFloat().reduced (2.0f), getToggleState(), highlighted);
}

MixerView::Strip::Strip (MixerView& o, const juce::String& u)
    : owner (o), uid (u), end ("field:" + u), mute ("MUTE", currentPalette().p11), solo ("SOLO", currentPalette().p10)
{
    auto& engine = owner.engine;

    // The new state is the opposite of what the rig holds at the click, not of what the lamp
    // shows, which may lag behind.
    light.onClick = [this]
    { owner.engine.setFieldOn (uid, ! (bool) owner.engine.field (uid).getProperty (rig::on, false)); };
    light.onLearn = [this] { learn ("on", &light); };

    makeKnob (pan, -1.0, 1.0, 0.01, 0.0, "PAN (double-click: the middle; right-click: MIDI LEARN)");
    // panStep marks the first change of a drag. A drag through 0.1, 0.2 and 0.3 passes true,
    // false, false to the engine, while a change made with no button down, such as by the wheel,
    // passes true each time.
    pan.onDragStart = [this] { panStep = true; };
    pan.onValueChange = [this]
    {
        owner.engine.setFieldPan (uid, (float) pan.getValue(), panStep || ! pan.isMouseButtonDown());
        panStep = false;
    };
    pan.onLearn = [this] { learn ("pan", &pan); };

    makeLevelFader (level);
    setSliderTip (level, "LEVEL (double-click: 0 dB; right-click: MIDI LEARN)");
    // Works like panStep, with a flag of its own so that the two controls don't disturb each
    // other.
    level.onDragStart = [this] { levelStep = true; };
    level.onValueChange = [this]
    {
        owner.engine.setFieldLevel (uid, (float) level.getValue(), levelStep || ! level.isMouseButtonDown());
        levelStep = false;
    };
    level.onLearn = [this] { learn ("level", &level); };

    mute.setTooltip ("MUTE: playing, not editing (kept with the rig, never an undo step)");
    solo.setTooltip ("SOLO: only the soloed strips (and the returns) sound. Playing, not editing");
    mute.onClick = [this]
    { owner.engine.setFieldMute (uid, ! (bool) owner.engine.field (uid).getProperty (rig::mute, false)); };
    solo.onClick = [this]
    { owner.engine.setFieldSolo (uid, ! (bool) owner.engine.field (uid).getProperty (rig::solo, false)); };
    mute.onLearn = [this] { learn ("mute", &mute); };
    solo.onLearn = [this] { learn ("solo", &solo); };

    for (auto* c : std::initializer_list<juce::Component*> { &light, &pan, &level, &mute, &solo })
        addAndMakeVisible (c);

    ret = (bool) engine.field (uid).getProperty (rig::ret, false);
    here = engine.fieldNode (uid) != nullptr;
    sends.reserve (4);
}

// A send destroyed in the middle of its drag lowers the engine's batch with its own.
MixerView::Strip::~Strip() = default;

// The handlers keep the send's index, not its address, because sends may move when the vector
// grows. Sends must therefore only be appended, never removed or reordered one by one. The knob
// sits on the heap, so it stays a valid child component when its Send is moved.
void MixerView::Strip::addSend (const juce::String& returnUid)
{
    const size_t index = sends.size();
    Send send;
    send.ret = returnUid;
    send.retEnd = "field:" + returnUid;
    send.shortName = rig::shortName (owner.engine.field (returnUid)[rig::product].toString());
    send.knob = std::make_unique<Learnable<QuietSlider>>();
    auto& knob = *send.knob;
    makeKnob (knob, 0.0, 1.0, 0.01, 0.0,
              "SEND to " + send.shortName + " (after the fader). Turning it up digs the gate; double-click: 0");
    // Turning a send up from 0 digs its gate: the whole gesture is one step, the dig included.
    knob.onDragStart = [this, index]
    {
        auto& engine = owner.engine;
        const auto& s = sends[index];
        // A drag start that comes while a batch is open keeps the first batch, so one gesture
        // isn't split in two.
        if (s.drag == nullptr)
            sends[index].drag = std::make_unique<Batch> (engine, "SEND " + engine.describe (end, s.retEnd));
    };
    knob.onDragEnd = [this, index] { sends[index].drag.reset(); };
    knob.onValueChange = [this, index]
    {
        auto& s = sends[index];
        // False for the whole drag, with no flag for the first change as pan has, since the batch
        // already holds the drag together.
        owner.engine.setSend (uid, s.ret, (float) s.knob->getValue(), ! s.knob->isMouseButtonDown());
    };
    knob.onLearn = [this, index]
    {
        auto& s = sends[index];
        // What is learned is the gate's amount, not a property of the strip, so without a gate
        // there is nothing to bind and the user is told to turn the send up. The gate is looked up
        // afresh because s.gate is only as recent as the last refresh.
        const auto g = owner.engine.findGate (rig::kAudio, end, s.retEnd);
        if (g.isValid())
            showLearnMenu (owner.engine, "gate:" + g[rig::uid].toString() + ":amount", s.knob.get(), owner.say);
        else if (owner.say)
            owner.say ("MIDI LEARN  |  TURN THE SEND UP A LITTLE FIRST, THEN LEARN IT");
    };
    addAndMakeVisible (knob);
    sends.push_back (std::move (send));
}

// An open batch counts as well as a pressed button, as either means that a gesture is unfinished.
// The lamps are not counted.
bool MixerView::Strip::held() const
{
    if (pan.isMouseButtonDown() || level.isMouseButtonDown())
        return true;
    for (const auto& s : sends)
        if (s.drag != nullptr || s.knob->isMouseButtonDown())
            return true;
    return false;
}

// For a uid of 7 and "pan" the target is "field:7:pan".
void MixerView::Strip::learn (const juce::String& what, juce::Component* control)
{
    showLearnMenu (owner.engine, "field:" + uid + ":" + what, control, owner.say);
}

void MixerView::Strip::refresh()
{
    refreshField();
    for (auto& s : sends)
        refreshSend (s);
}

void MixerView::Strip::refreshField()
{
    const auto f = owner.engine.field (uid);

    // What paint itself draws from the rig: a change of it repaints the strip.
    const auto nowProduct = f[rig::product].toString();
    const bool nowOn = f.getProperty (rig::on, true), nowRet = f.getProperty (rig::ret, false);
    // Has to be compared before the members below take the new values, or no change would ever be
    // seen.
    const bool looks = nowProduct != product || nowOn != on || nowRet != ret;
    if (nowProduct != product)
    {
        product = nowProduct;
        name = rig::shortName (product);
    }
    on = nowOn;
    ret = nowRet;

    // The controls repaint themselves when their values change.
    light.setToggleState (on, juce::dontSendNotification);
    mute.setToggleState ((bool) f.getProperty (rig::mute, false), juce::dontSendNotification);
    solo.setToggleState ((bool) f.getProperty (rig::solo, false), juce::dontSendNotification);
    // Setting a fader under the user's hand would make it jump. It catches up at the first refresh
    // after the button is released.
    if (! level.isMouseButtonDown())
        level.setValue (shown (f.getProperty (rig::level, 1.0), 1.0f), juce::dontSendNotification);
    if (! pan.isMouseButtonDown())
        pan.setValue (shown (f.getProperty (rig::pan, 0.0), 0.0f), juce::dontSendNotification);

    // A full repaint is kept for a change of product, on or return; a level that only alters its
    // text repaints just that box.
    if (looks)
        repaint();
    else if (! readout.shows (level.getValue()))
        repaint (readoutArea());
}

void MixerView::Strip::refreshSend (Send& s)
{
    if (s.knob->isMouseButtonDown())
        return;
    // A gate found stays the send's while it is in the rig (any gate added or removed rebuilds
    // the page): the listener knows a send by its gate.
    auto& engine = owner.engine;
    // A removed gate stays a valid tree as long as s.gate refers to it, so being valid is not
    // enough and its parent is checked too.
    if (! s.gate.isValid() || s.gate.getParent() != engine.rigTree.getChildWithName (rig::GATES))
        s.gate = engine.findGate (rig::kAudio, end, s.retEnd);
    const auto& g = s.gate;
    const bool open = g.isValid() && (bool) g.getProperty (rig::on, true);
    // A gate that is missing or switched off shows as 0. One with an amount of 0.6 that is off
    // keeps the 0.6 in the rig while the knob stands at 0.
    s.knob->setValue (open ? shown (g[rig::amount], 0.0f) : 0.0f, juce::dontSendNotification);
}

// Trees are equal when they are the same node, not when their contents match, so this relies on
// refreshSend having stored the gate. Pass a valid gate, since an invalid one equals the empty
// gate of a send that has none. The pointer doesn't outlast a later addSend.
MixerView::Strip::Send* MixerView::Strip::sendOf (const juce::ValueTree& gate)
{
    for (auto& s : sends)
        if (s.gate == gate)
            return &s;
    return nullptr;
}

// Shared by paint and refreshField, so the box repainted is the box drawn. In a strip 300 high it
// covers 278 to 292, below the fader, which ends at 276.
juce::Rectangle<int> MixerView::Strip::readoutArea() const { return { 6, getHeight() - 22, getWidth() - 12, 14 }; }

juce::PopupMenu MixerView::Strip::stripMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (name);
    menu.addItem (1, ret ? "NOT A RETURN ANY MORE" : "MAKE IT A RETURN (A SHARED EFFECT EVERY STRIP CAN SEND TO)");
    menu.addItem (2, "OPEN " + name + "'S WINDOW");
    return menu;
}

// Takes the ids given in stripMenu. A menu closed without a choice sends 0, which falls through
// both tests.
void MixerView::Strip::stripChosen (int id)
{
    auto& engine = owner.engine;
    if (id == 2)
    {
        if (owner.openWindow)
            owner.openWindow (uid);
        return;
    }
    if (id != 1)
        return;
    const bool want = ! ret;
    auto f = engine.field (uid);
    // The rig is asked again, so no undo step is begun when the field is gone or already in the
    // wanted state.
    if (! f.isValid() || (bool) f.getProperty (rig::ret, false) == want)
        return;
    // Comes before the property is set, because the undo manager records a change into the step
    // that is current at that moment.
    stepUnlessBatched (engine, rig::shortName (f[rig::product].toString()) + (want ? " IS A RETURN" : " IS NOT A RETURN"));
    f.setProperty (rig::ret, want, &engine.undoManager);
}

void MixerView::Strip::mouseUp (const juce::MouseEvent& e)
{
    if (isPopupClick (e))
    {
        // The menu returns at once and answers later, when the strip may have been deleted; the
        // safe pointer is then null.
        juce::Component::SafePointer<Strip> self (this);
        stripMenu().showMenuAsync (juce::PopupMenu::Options(),
                                   [self] (int id)
                                   {
                                       if (self != nullptr)
                                           self->stripChosen (id);
                                   });
        return;
    }
    if (e.y <= kNameRow && owner.openWindow)
        owner.openWindow (uid);
}

void MixerView::Strip::paint (juce::Graphics& g)
{
    const auto& p = currentPalette();
    const int W = getWidth(), H = getHeight();
    const bool live = owner.engine.fieldNode (uid) != nullptr;

    LookAndFeel::drawPanel (g, juce::Rectangle<float> (2.0f, 0.0f, (float) W - 4.0f, (float) H), {}, on && live);

    // The timer repaints a meter's column many times a second: what lies wholly outside the
    // region being painted is not laid out (a text's glyphs may reach a little beyond its box).
    auto reaches = [&g] (juce::Rectangle<int> box) { return g.clipRegionIntersects (box.expanded (4)); };

    if (reaches ({ 28, 6, W - 34, 18 }))
    {
        g.setFont (LookAndFeel::heading (12.0f));
        // A field with no node in the engine takes the p11 colour whether it is on or off.
        g.setColour (! live ? p.p11 : on ? p.p8 : dim());
        g.drawFittedText (name, 28, 6, W - 34, 18, juce::Justification::centredLeft, 1, 0.55f);
    }

    if ((ret || ! live) && reaches ({ 10, 26, W - 20, 11 }))
    {
        g.setFont (LookAndFeel::data (8.5f));
        // A return without a node still reads RETURN here, so only the colour of its name tells
        // that it is absent.
        g.setColour (ret ? p.p9 : dim());
        g.drawText (ret ? "RETURN" : "NOT HERE", 10, 26, W - 20, 11, juce::Justification::centredLeft, true);
    }

    // Set outside the tests below because the send names, the notice and PAN all draw with it,
    // whichever of them is reached.
    g.setFont (LookAndFeel::font (10.5f));
    g.setColour (dim());
    for (const auto& s : sends)
    {
        const auto k = s.knob->getBounds();
        // The name takes what is left beside the knob: in a strip 80 wide the knob ends at 42 and
        // the name gets 44 to 72. In a very narrow strip the width stops at 0 instead of going
        // negative.
        const int x = juce::jmin (k.getRight() + 2, W - 8);
        const juce::Rectangle<int> box (x, k.getY(), juce::jmax (0, W - 8 - x), k.getHeight());
        if (reaches (box))
            g.drawFittedText (s.shortName, box, juce::Justification::centredLeft, 1, 0.6f);
    }
    if (sends.empty() && reaches ({ 10, 46, W - 20, 24 }))
        g.drawFittedText (ret ? "A RETURN" : "NO RETURNS", 10, 46, W - 20, 24, juce::Justification::centred, 1, 0.7f);
    if (reaches ({ pan.getX(), pan.getY() + 30, pan.getWidth(), 12 }))
        g.drawText ("PAN", pan.getX(), pan.getY() + 30, pan.getWidth(), 12, juce::Justification::centred, true);

    // The 0 dB tick reaches 2 pixels beyond the bar.
    if (g.clipRegionIntersects (meterArea.getSmallestIntegerContainer().expanded (3)))
        meterBar (g, meterArea, meter);

    if (reaches (readoutArea()))
    {
        g.setFont (LookAndFeel::data (10.0f));
        g.setColour (p.p8.withAlpha ((juce::uint8) 0xd9));
        g.drawText (readout.of (level.getValue()), readoutArea(), juce::Justification::centred, true);
    }
}

// Rows are cut from the top in the order they appear, and the fader gets the rest. With two sends
// and a height of 300, pan starts at 120, the keys at 166 and the fader at 196, which leaves it 80
// high.
void MixerView::Strip::resized()
{
    light.setBounds (8, 8, 14, 14);
    auto work = juce::Rectangle<int> (8, 6, getWidth() - 16, getHeight() - 12);
    const int width = work.getWidth();
    work.removeFromTop (40);

    for (auto& s : sends)
    {
        const auto row = work.removeFromTop (34);
        s.knob->setBounds (row.getX(), row.getY(), juce::jmin (34, width), row.getHeight());
    }
    // Keeps one row free for the notice that paint writes there, so a strip without sends lines up
    // with one that has a single send.
    if (sends.empty())
        work.removeFromTop (34);

    work.removeFromTop (6);
    const auto panRow = work.removeFromTop (40);
    pan.setBounds (8 + (width - 40) / 2, panRow.getY(), 40, 40);

    work.removeFromTop (6);
    const auto keys = work.removeFromTop (22);
    const int half = width / 2;
    // The two keys keep 4 pixels between them: at a width of 80, mute covers 10 to 38 and solo 42
    // to 70.
    mute.setBounds (10, keys.getY(), juce::jmax (0, half - 4), 22);
    solo.setBounds (8 + half + 2, keys.getY(), juce::jmax (0, width - half - 4), 22);

    work.removeFromTop (8);
    work.removeFromBottom (18);
    const int right = work.getRight();
    // The 26 pixels held back make room for the meter: at a width of 80 the fader ends at 46 and
    // the meter covers 56 to 66.
    level.setBounds (8, work.getY(), juce::jmax (0, width - 26), work.getHeight());
    meterArea = juce::Rectangle<float> ((float) (right - 16), (float) (work.getY() + 6), 10.0f,
                                        (float) juce::jmax (0, work.getHeight() - 12));
}
} // namespace vesk::zanjara::ui
