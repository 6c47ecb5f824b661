/*
 * Edits the MIDI shape of one gate in a call-out box. Controls write through store, which sends
 * the whole shape to the engine; a change to the gate in the rig's tree comes back through
 * valueTreePropertyChanged to load, which sets the controls again. A drag holds the engine's batch
 * depth up from start to end, so its changes share one undo step. Once detach has cleared the
 * engine pointer, the editor may live on for a while, so code that uses the engine tests the
 * pointer first.
 */
#include "MidiGateEditor.h"
#include "engine/RigEdits.h"
#include "look/LookAndFeel.h"
#include "look/Legible.h"
#include <algorithm>

namespace vesk::zanjara::ui
{
juce::String noteName (int note)
{
    if (note < 0 || note > 127)
        return {};
    // The last argument gives note 60 the octave number 3, so the range runs from C-2 (0) to G8
    // (127).
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

namespace
{
std::vector<MidiGateEditor*>& live()
{
    // Plain pointers that own nothing: the constructor adds an editor and the destructor takes it
    // out. The call-out box owns the editor itself.
    static std::vector<MidiGateEditor*> editors;
    return editors;
}

juce::String plainOrWord (int v, const char* word) { return v == 0 ? juce::String (word) : juce::String (v); }
} // namespace

std::vector<MidiGateEditor*> MidiGateEditor::openEditors() { return live(); }

void MidiGateEditor::open (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> status)
{
    // A parentless call-out is placed on the display under its area: without a display there is none.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    auto editor = std::make_unique<MidiGateEditor> (engine, gateUid, std::move (status));
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    // The box points at an 8 px square centred on the mouse and deletes itself, with the editor,
    // after it is dismissed.
    juce::CallOutBox::launchAsynchronously (std::move (editor), { mouse.x - 4, mouse.y - 4, 8, 8 }, nullptr);
}

void MidiGateEditor::closeAll()
{
    for (auto* editor : live())
    {
        // Detaching comes first, while the engine is still there to take back a raised batch
        // depth. The box is deleted only later, so the list does not shrink during this loop, and
        // hiding it takes it off the screen at once.
        editor->detach();
        if (auto* box = editor->findParentComponentOfClass<juce::CallOutBox>())
        {
            box->exitModalState (0);
            box->setVisible (false);
        }
    }
}

MidiGateEditor::MidiGateEditor (Engine& e, juce::String uid, std::function<void (const juce::String&)> s)
    : engine (&e), gateUid (std::move (uid)), status (std::move (s)), watched (e.rigTree)
{
    live().push_back (this);

    // The order of these calls fixes the row indexes: store, load and ALL KEYS address the rows by
    // number, so a row added or moved here must be matched there.
    add ("CHANNEL IN", 0, 16, [] (int v) { return plainOrWord (v, "ALL"); }, false);
    add ("CHANNEL OUT", 0, 16, [] (int v) { return plainOrWord (v, "AS IT CAME"); }, false);
    add ("LOWEST KEY", 0, 127, [] (int v) { return noteName (v); }, true);
    add ("HIGHEST KEY", 0, 127, [] (int v) { return noteName (v); }, true);
    add ("TRANSPOSE", -48, 48, [] (int v) { return (v >= 1 ? "+" : "") + juce::String (v); }, false);
    add ("SOFTEST", 1, 127, [] (int v) { return juce::String (v); }, false);
    add ("HARDEST", 1, 127, [] (int v) { return juce::String (v); }, false);
    add ("FIXED VELOCITY", 0, 127, [] (int v) { return plainOrWord (v, "AS PLAYED"); }, false);

    for (auto* octave : { &octaveBelow, &octaveAbove })
    {
        addAndMakeVisible (*octave);
        octave->onClick = [this]
        {
            if (! loading)
                store (true);
        };
    }
    addAndMakeVisible (allKeys);
    allKeys.onClick = [this]
    {
        // Both ends are set silently and then stored once, so the key range changes in a single
        // step.
        rows[2].slider->setValue (0, juce::dontSendNotification);
        rows[3].slider->setValue (127, juce::dontSendNotification);
        store (true);
    };
    addAndMakeVisible (plain);
    plain.onClick = [this]
    {
        // The sliders are not touched here: they follow when the changed gate reaches load through
        // the tree listener.
        if (engine != nullptr)
            engine->setMidiShape (gateUid, Engine::MidiShape(), "MIDI GATE PLAIN");
    };

    watched.addListener (this);
    load();
    // Set last, as it runs resized, which lays out the rows. Eight rows give 328 px, and the
    // bottom buttons end at 318.
    setSize (380, 104 + 28 * (int) rows.size());
}

MidiGateEditor::~MidiGateEditor()
{
    // After closeAll this is a second call; the engine pointer is then null, so no batch depth is
    // given back twice.
    detach();
    auto& editors = live();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());
}

void MidiGateEditor::detach()
{
    watched.removeListener (this);
    if (engine != nullptr)
        for (auto& row : rows)
            if (row.raised)
            {
                // A drag cut short by closing: its undo step must not stay open for every later edit.
                row.raised = false;
                engine->batchDepth = juce::jmax (0, engine->batchDepth - 1);
            }
    engine = nullptr;
}

void MidiGateEditor::tell (const juce::String& text) const
{
    if (status)
        status (text);
}

juce::String MidiGateEditor::route() const
{
    if (engine == nullptr)
        return {};
    return engine->describeGate (engine->gate (gateUid));
}

void MidiGateEditor::add (const juce::String& label, int lo, int hi, std::function<juce::String (int)> formatter,
                          bool playable)
{
    auto slider = std::make_unique<QuietSlider> (juce::Slider::LinearBar, juce::Slider::TextBoxRight);
    auto* s = slider.get();
    s->setRange (lo, hi, 1);
    s->textFromValueFunction = [formatter] (double v) { return formatter ((int) v); };
    // The whole range over 300 px of drag: a bar that snaps to the mouse would ignore the sensitivity.
    s->setSliderSnapsToMousePosition (false);
    s->setMouseDragSensitivity (300);
    // Rows are only ever appended: an index stays the row's.
    const auto index = rows.size();
    // The handlers take the index and not a reference to the row, because a later push_back may
    // move the rows in memory. The slider stays where it is on the heap, so its pointer can be
    // captured.
    s->onDragStart = [this, index]
    {
        if (engine == nullptr)
            return;
        rows[index].raised = true;
        // Only the outermost batch opens an undo step; a drag begun inside another batch joins
        // that one.
        if (engine->batchDepth++ == 0)
            Engine::step (engine->undoManager, "MIDI " + route());
    };
    s->onDragEnd = [this, index]
    {
        if (engine == nullptr || ! rows[index].raised)
            return;
        // Cleared before load runs, since load leaves a raised row as it is.
        rows[index].raised = false;
        engine->batchDepth = juce::jmax (0, engine->batchDepth - 1);
        // The row kept what the hand set while the engine may have stored otherwise (it keeps
        // each pair in order): now it shows the rig again.
        load();
    };
    s->onValueChange = [this, s]
    {
        // Typed text or another change without the mouse button gets its own step; a change during
        // a drag joins the step onDragStart opened.
        if (! loading)
            store (! s->isMouseButtonDown());
    };
    addAndMakeVisible (*s);

    std::unique_ptr<juce::TextButton> button;
    if (playable)
    {
        button = std::make_unique<juce::TextButton> ("NEXT KEY");
        button->setTooltip ("Play a key on your keyboard: it becomes " + label);
        button->onClick = [this, index] { awaitKey (rows[index]); };
        addAndMakeVisible (*button);
    }
    rows.push_back ({ label, std::move (slider), std::move (button) });
}

void MidiGateEditor::awaitKey (Row& row)
{
    if (engine == nullptr)
        return;
    const auto label = row.label;
    tell ("SPLIT  |  PLAY A KEY: IT BECOMES THE " + label);

    juce::Component::SafePointer<MidiGateEditor> self (this);
    auto* slider = row.slider.get();
    std::function<void (int)> capture = [self, slider, label] (int key)
    {
        // The key may come after the editor is closed or deleted. This test also guards the slider
        // pointer, as the slider lives exactly as long as the editor's row.
        if (self == nullptr || ! self->attached())
            return;
        slider->setValue (key, juce::dontSendNotification);
        self->store (true);
        self->tell ("SPLIT  |  " + label + " = " + noteName (key));
    };
    const juce::ScopedLock sl (engine->midiLock);
    // There is one waiting slot, so pressing NEXT KEY on another row replaces the earlier request.
    // It is swapped under the engine's MIDI lock.
    engine->onNextNote = std::move (capture);
}

void MidiGateEditor::store (bool newStep)
{
    if (engine == nullptr)
        return;
    auto value = [this] (int row) { return (int) rows[(size_t) row].slider->getValue(); };
    // All ten values are copied before the engine is called: a tree change runs the listener at
    // once, and load may then move the controls while the engine is still writing.
    Engine::MidiShape shape;
    shape.channel = value (0);
    shape.channelOut = value (1);
    shape.lowest = value (2);
    shape.highest = value (3);
    shape.transpose = value (4);
    shape.velLow = value (5);
    shape.velHigh = value (6);
    shape.velFixed = value (7);
    shape.octDown = octaveBelow.getToggleState();
    shape.octUp = octaveAbove.getToggleState();

    if (newStep)
    {
        engine->setMidiShape (gateUid, shape, {});
        return;
    }
    Batch batch (*engine, "MIDI");
    engine->setMidiShape (gateUid, shape, {});
}

void MidiGateEditor::load()
{
    if (engine == nullptr)
        return;
    loading = true;
    const auto shape = engine->midiShape (gateUid);
    // Same order and same count as the add calls in the constructor; the loop below indexes this
    // array by row.
    const int values[] = { shape.channel, shape.channelOut, shape.lowest, shape.highest,
                           shape.transpose, shape.velLow, shape.velHigh, shape.velFixed };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& slider = *rows[i].slider;
        // A row in the hand keeps what the hand sets.
        if (! rows[i].raised && ! slider.isMouseButtonDown())
            slider.setValue (values[i], juce::dontSendNotification);
        // Setting an unchanged value does not remake the text, so a row already at 0 would not be
        // sure to show its word, such as ALL.
        slider.updateText();
    }
    octaveBelow.setToggleState (shape.octDown, juce::dontSendNotification);
    octaveAbove.setToggleState (shape.octUp, juce::dontSendNotification);
    loading = false;
    repaint();
}

void MidiGateEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The listener hears the whole rig, so other gates are passed over. Whichever property
    // changed, the full shape is read again.
    if (tree.hasType (rig::GATE) && tree[rig::uid].toString() == gateUid)
        load();
}

void MidiGateEditor::paint (juce::Graphics& g)
{
    const auto& p = getPalette (currentSkin());
    g.fillAll (p.p1);

    g.setFont (LookAndFeel::heading (12.0f));
    g.setColour (p.p10);
    g.drawFittedText ("MIDI  " + route(), 12, 8, getWidth() - 24, 18, juce::Justification::centredLeft, 1, 0.6f);

    g.setFont (LookAndFeel::font (11.0f));
    g.setColour (legible::reach (p.p7, p.p1, 5.0f));
    // Labels take their height and position from the sliders, so resized alone decides where a row
    // stands.
    for (const auto& row : rows)
        g.drawText (row.label, 12, row.slider->getY(), 110, row.slider->getHeight(),
                    juce::Justification::centredLeft, true);
}

void MidiGateEditor::resized()
{
    const int w = getWidth();
    const int s = w - 136;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int y = 35 + 28 * (int) i;
        auto& row = rows[i];
        if (row.nextKey == nullptr)
        {
            row.slider->setBounds (124, y, juce::jmax (s, 0), 22);
            continue;
        }
        // At the usual width of 380, s is 244 and a is 74: the slider runs from 124 to 294 and the
        // key button from 296 to 366. A narrower editor clamps widths at 0.
        const int a = juce::jmin (s, 74);
        row.nextKey->setBounds (w - a - 10, y, juce::jmax (a - 4, 0), 22);
        row.slider->setBounds (124, y, juce::jmax (s - a, 0), 22);
    }
    const int r = 34 + 28 * (int) rows.size();
    octaveBelow.setBounds (12, r + 4, 150, 24);
    octaveAbove.setBounds (170, r + 4, 150, 24);
    allKeys.setBounds (12, r + 36, 100, 24);
    plain.setBounds (120, r + 36, w - 132, 24);
}
} // namespace vesk::zanjara::ui
