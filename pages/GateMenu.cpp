/*
 * Builds the popup menu of one gate and carries out the choice. The item ids hold the values
 * themselves, so gateMenuPicked() gets an amount, channel or transpose back by subtracting a base.
 * The menu runs asynchronously and the gate can vanish meanwhile, so the gate is looked up again
 * by uid when the choice arrives. A split takes one step more: it leaves a callback in the engine
 * that finishes the job when the next note comes.
 */
#include "GateMenu.h"
#include "look/Shown.h"
#include "mixer/MidiGateEditor.h"

namespace vesk::zanjara
{
void showGateMenu (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> say)
{
    ui::showGateMenuImpl (engine, gateUid, std::move (say));
}

namespace ui
{
namespace
{
// The bases must keep their ranges apart: amounts use 110 to 200, channels 300 to 316 and
// transposes 424 to 472, around 448 for no shift. 0 stays free, since the popup returns it when
// nothing is chosen.
enum Ids
{
    kOpenClose = 1,
    kFillIn = 2,
    kLearnAmount = 3,
    kLearnOn = 4,
    kShapeIt = 5,
    kAmountBase = 100,
    kChannelBase = 300,
    kTransposeBase = 448,
    kAllKeys = 500,
    kBelowMiddleC = 501,
    kMiddleCAndUp = 502,
    kSplitBelow = 503,
    kSplitAndUp = 504
};

using Say = std::function<void (const juce::String&)>;

// An empty std::function throws when called, so a caller without a message line may pass none.
void tell (const Say& say, const juce::String& text)
{
    if (say)
        say (text);
}

juce::String transposeText (int t)
{
    // Negative numbers bring their own sign, so only positive ones get a plus: 12 reads "+12  (AN
    // OCTAVE)" and 0 reads "0".
    juce::String text = (t > 0 ? "+" : "") + juce::String (t);
    if (std::abs (t) == 12)
        text << "  (AN OCTAVE)";
    else if (std::abs (t) == 24)
        text << "  (TWO OCTAVES)";
    return text;
}

void armLearn (Engine& engine, const juce::String& target, const juce::String& ending, const Say& say)
{
    engine.learnTarget = target;
    tell (say, "MIDI LEARN  |  " + engine.describeTarget (target) + "  |  " + ending);
}

// Writes both values together; a caller changing one passes the gate's present value for the
// other. Channel 0 means every channel.
void writeChannelAndTranspose (Engine& engine, const juce::String& uid, int channel, int transpose)
{
    auto gate = engine.gate (uid);
    if (! gate.isValid())
        return;
    // The step is named before both writes so that they undo together. Inside a batch no new step
    // is begun, which would cut the batch in two.
    if (engine.batchDepth == 0)
        Engine::step (engine.undoManager, "MIDI " + engine.describeGate (gate));
    gate.setProperty (rig::channel, juce::jlimit (0, 16, channel), &engine.undoManager);
    gate.setProperty (rig::transpose, juce::jlimit (-48, 48, transpose), &engine.undoManager);
}

// Runs when the awaited key arrives. Key 60 gives 0 to 59 for the split below and 60 to 127 for
// the split upward; the rest of the gate's MIDI shape is kept.
void splitAt (Engine& engine, const juce::String& uid, int kind, int note, const Say& say)
{
    // A gate filled in or undone while the key was awaited: nothing was split, so nothing is reported.
    if (! engine.gate (uid).isValid())
        return;
    auto shape = engine.midiShape (uid);
    if (kind == kSplitBelow)
    {
        shape.lowest = 0;
        // The key played belongs to the upper side, hence note - 1; for key 0 the limit stays at 0
        // and does not become -1.
        shape.highest = note >= 2 ? note - 1 : 0;
    }
    else
    {
        shape.lowest = note;
        shape.highest = 127;
    }
    engine.setMidiShape (uid, shape, "SPLIT AT " + noteName (note));
    tell (say, "SPLIT  |  AT " + noteName (note));
}

// Leaves a callback for the next note. It holds the uid by value and looks the gate up later, but
// it keeps a plain pointer to the engine.
void awaitSplit (Engine& engine, const juce::String& uid, int kind, const Say& say)
{
    tell (say, "SPLIT  |  PLAY THE KEY WHERE THE SPLIT GOES");
    auto* e = &engine;
    std::function<void (int)> capture = [e, uid, kind, say] (int note) { splitAt (*e, uid, kind, note, say); };
    // The callback is built before the lock is taken, so the lock covers little more than the swap
    // of onNextNote.
    const juce::ScopedLock sl (engine.midiLock);
    engine.onNextNote = std::move (capture);
}
} // namespace

// Builds the items only and changes nothing. MIDI gates get zone, channel and transpose, the
// others an amount. A value outside the offered list, such as a transpose of 3, leaves its submenu
// without a tick.
juce::PopupMenu buildGateMenu (Engine& engine, const juce::String& gateUid)
{
    const auto gate = engine.gate (gateUid);
    const bool midi = gate[rig::kind].toString() == rig::kMidi;
    const bool open = gate[rig::on];

    juce::PopupMenu menu;
    menu.addSectionHeader ("GATE  " + engine.describeGate (gate));
    menu.addItem (kOpenClose, open ? "CLOSE (ITS AMOUNT STAYS)" : "OPEN");

    if (midi)
    {
        menu.addItem (kShapeIt, "SHAPE IT...  (ZONE, VELOCITY LAYER, OCTAVE STACK, CHANNEL IN / OUT)");

        juce::PopupMenu zone;
        zone.addItem (kAllKeys, "ALL KEYS");
        zone.addItem (kBelowMiddleC, "BELOW MIDDLE C  (C-2 .. B2)");
        zone.addItem (kMiddleCAndUp, "MIDDLE C AND UP  (C3 .. G8)");
        zone.addItem (kSplitBelow, "SPLIT: EVERYTHING BELOW THE NEXT KEY YOU PLAY");
        zone.addItem (kSplitAndUp, "SPLIT: THE NEXT KEY YOU PLAY AND UP");
        menu.addSubMenu ("ZONE (A SPLIT)", zone);

        const int channel = gate[rig::channel];
        juce::PopupMenu channels;
        channels.addItem (kChannelBase, "EVERY CHANNEL", true, channel == 0);
        for (int n = 1; n <= 16; ++n)
            channels.addItem (kChannelBase + n, "ONLY CHANNEL " + juce::String (n), true, channel == n);
        menu.addSubMenu ("CHANNEL IN", channels);

        const int transpose = gate[rig::transpose];
        juce::PopupMenu transposes;
        // The ids run from 424 for -24 to 472 for +24.
        for (int t : { 24, 12, 7, 5, 0, -5, -7, -12, -24 })
            transposes.addItem (kTransposeBase + t, transposeText (t), true, transpose == t);
        menu.addSubMenu ("TRANSPOSE", transposes);
    }
    else
    {
        const int percent = amountPercent (gate[rig::amount]);
        juce::PopupMenu amounts;
        for (int p : { 100, 75, 50, 35, 25, 10 })
            amounts.addItem (kAmountBase + p, juce::String (p) + " %", true, percent == p);
        menu.addSubMenu ("AMOUNT", amounts);
    }

    menu.addItem (kFillIn, "FILL IN (REMOVE THIS GATE)");
    menu.addSeparator();
    if (! midi)
        menu.addItem (kLearnAmount, "MIDI LEARN  -  AMOUNT");
    menu.addItem (kLearnOn, "MIDI LEARN  -  OPEN / CLOSE");
    return menu;
}

// Maps an id back to its action. A dismissed menu, or a gate removed while the menu was open, ends
// here without effect.
void gateMenuPicked (Engine& engine, const juce::String& uid, int id, const Say& say)
{
    if (id == 0)
        return;
    const auto gate = engine.gate (uid);
    if (! gate.isValid())
        return;

    if (id == kOpenClose)
        engine.setGateOn (uid, ! (bool) gate[rig::on]);
    else if (id == kFillIn)
        engine.removeGate (uid);
    else if (id == kLearnAmount)
        armLearn (engine, "gate:" + uid + ":amount", "MOVE A KNOB OR FADER ON YOUR CONTROLLER", say);
    else if (id == kLearnOn)
        armLearn (engine, "gate:" + uid + ":on", "PRESS A BUTTON ON YOUR CONTROLLER", say);
    else if (id == kShapeIt)
        MidiGateEditor::open (engine, uid, say);
    else if (id >= 100 && id <= 200)
    {
        // Id 175 gives 0.75. Choosing an amount also opens a closed gate, so that the choice can
        // be heard.
        engine.setGateAmount (uid, (float) (id - kAmountBase) / 100.0f, true);
        if (! (bool) engine.gate (uid)[rig::on])
            engine.setGateOn (uid, true);
    }
    else if (id >= 300 && id <= 316)
        writeChannelAndTranspose (engine, uid, id - kChannelBase, gate[rig::transpose]);
    else if (id >= 400 && id <= 499)
        writeChannelAndTranspose (engine, uid, gate[rig::channel], id - kTransposeBase);
    else if (id == kAllKeys || id == kBelowMiddleC || id == kMiddleCAndUp)
    {
        // Starts from the present shape, so only the key limits change. 59 and 60 are the B2 and
        // C3 of the menu texts, and the two zones meet without overlap.
        auto shape = engine.midiShape (uid);
        shape.lowest = id == kMiddleCAndUp ? 60 : 0;
        shape.highest = id == kBelowMiddleC ? 59 : 127;
        engine.setMidiShape (uid, shape, "ZONE " + engine.describeGate (gate));
    }
    else if (id == kSplitBelow || id == kSplitAndUp)
        awaitSplit (engine, uid, id, say);
}

void showGateMenuImpl (Engine& engine, const juce::String& gateUid, std::function<void (const juce::String&)> say)
{
    // The call returns before a choice is made, so the callback owns its uid and `say`; the engine
    // is held by pointer and must outlive the open menu.
    auto* e = &engine;
    buildGateMenu (engine, gateUid)
        .showMenuAsync (juce::PopupMenu::Options(),
                        [e, gateUid, say = std::move (say)] (int id) { gateMenuPicked (*e, gateUid, id, say); });
}
} // namespace ui
} // namespace vesk::zanjara
