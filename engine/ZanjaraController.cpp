/*
 * Turns incoming MIDI controller moves into changes of the rig, the transport and the scenes.
 * handleController first serves a pending learn, which binds the controller instead of acting on
 * it; otherwise it drives the learned targets, and on channel 13 a controller without any goes to
 * the fixed layout in controllerCC. Both paths group continuous moves into undo steps through
 * ownStepOpen and stepAfter, each with its own time and step name. launchControlXL3Mode builds the
 * device messages whose controller numbers and labels mirror that fixed layout, so the two have to
 * change together.
 */
#include "Engine.h"
#include <cstdlib>

namespace vesk::zanjara
{
namespace
{
// The gesture may go on only inside the step it wrote into last: an undo, a redo or a step opened
// elsewhere since then begins a new one.
bool ownStepOpen (const juce::UndoManager& undo, const juce::String& name)
{
    // An empty name never matches, so a gesture that owns no step yet, or lost it in stepAfter,
    // opens a new one with its next move.
    return name.isNotEmpty() && ! undo.isPerformingUndoRedo() && undo.getNumActionsInCurrentTransaction() > 0
           && undo.getUndoDescription() == name;
}

// The step a gesture's move wrote into. A move that was to open a step but wrote nothing (its field
// is gone, its value stood) leaves someone else's step on top: that one is never taken for its own.
juce::String stepAfter (const juce::UndoManager& undo, const juce::String& before, bool newStep)
{
    // An unchanged description after a move that was to open a step is read as nothing written.
    // The empty result then makes ownStepOpen refuse on the next move.
    const auto now = undo.getNumActionsInCurrentTransaction() > 0 ? undo.getUndoDescription() : juce::String();
    return ! newStep || now != before ? now : juce::String();
}

int slotOf (const juce::String& target)
{
    // "scene:3" gives 3; with no digits after the colon strtol gives 0. The clamp is applied to
    // the long, before the cast, so a huge number cannot wrap into a valid slot.
    return (int) juce::jlimit (-1L, 1000L, std::strtol (target.fromFirstOccurrenceOf (":", false, false).toRawUTF8(),
                                                         nullptr, 10));
}

void playStop (Clock& clock)
{
    if (clock.playing.load())
    {
        clock.playRequest.store (0);
    }
    else
    {
        // The position is requested before the start, so that playback begins from 0 and not from
        // where it last stopped.
        clock.locateRequest.store (0.0);
        clock.playRequest.store (1);
    }
}

void rec (Engine& engine)
{
    // One button walks through the take: idle arms it, armed cancels it, and running asks for a
    // stop at the bar. Other states ignore the press.
    switch (engine.takeState.load())
    {
        case 0:
            engine.armTake (engine.takeFolder (juce::Time::getCurrentTime()));
            break;
        case 1:
            engine.cancelTake();
            break;
        case 2:
            engine.stopTakeAtBar();
            break;
        default:
            break;
    }
}

void stepScene (Engine& engine, bool forward)
{
    juce::Array<int> stored;
    for (int slot = 1; slot <= 8; ++slot)
        if (engine.hasScene (slot))
            stored.add (slot);
    if (stored.isEmpty())
        return;
    // Steps through the stored slots only and wraps at both ends. With 2, 5 and 7 stored, forward
    // from 7 is index (2 + 1) % 3 = 0, scene 2, and back from 2 is (0 + 3 - 1) % 3 = 2, scene 7.
    // If the current scene is not stored, forward takes the first and back the last.
    const int i = stored.indexOf (engine.currentScene);
    const int n = stored.size();
    int pick;
    if (i < 0)
        pick = forward ? stored.getFirst() : stored.getLast();
    else
        pick = stored[forward ? (i + 1) % n : (i + n - 1) % n];
    engine.recallScene (pick);
}
} // namespace

void Engine::handleController (int channel, int controller, int value)
{
    // -1 marks a controller not heard yet, so a first value of 64 or more already counts as a
    // press.
    static std::array<int, 16 * 128> last = []
    {
        std::array<int, 16 * 128> table {};
        table.fill (-1);
        return table;
    }();
    static double lastStepMs = 0.0;

    // Only a real controller move: anything else would bind or drive a controller that cannot exist.
    if (channel < 1 || channel > 16 || controller < 0 || controller > 127)
        return;
    value = juce::jlimit (0, 127, value);

    // A press is the crossing from below 64 to 64 or above: 0 then 127 is one, 127 then 100 is
    // not. The value is stored before the learn branch returns, so a button held while it is bound
    // does not fire on its next high value. The index has the layout of RiverIn's learnTable:
    // channel 2, controller 7 is 135.
    const auto index = (size_t) ((channel - 1) * 128 + controller);
    const bool press = value >= 64 && last[index] < 64;
    last[index] = value;

    auto learn = rigTree.getChildWithName (rig::LEARN);
    auto matches = [channel, controller] (const juce::ValueTree& link)
    { return link.hasType (rig::LINK) && (int) link[rig::channel] == channel && (int) link[rig::cc] == controller; };

    if (learnTarget.isNotEmpty())
    {
        const auto target = learnTarget;
        // Drops the target's old link first, so a target learned again moves to the new
        // controller. The LEARN node is then looked up again and created if the rig has none.
        forget (target);
        learn = rigTree.getChildWithName (rig::LEARN);
        if (! learn.isValid())
        {
            learn = juce::ValueTree (rig::LEARN);
            rigTree.appendChild (learn, nullptr);
        }
        // Whatever this controller drove before is unbound too. The loop runs backwards because
        // each removal shifts the later children down. The null undo manager keeps bindings out of
        // the undo history.
        for (int i = learn.getNumChildren(); --i >= 0;)
            if (matches (learn.getChild (i)))
                learn.removeChild (i, nullptr);

        juce::ValueTree link (rig::LINK);
        link.setProperty (rig::channel, channel, nullptr);
        link.setProperty (rig::cc, controller, nullptr);
        link.setProperty (rig::target, target, nullptr);
        learn.appendChild (link, nullptr);

        if (onStatus)
            onStatus ("MIDI  |  " + describeTarget (target) + "  |  CC " + juce::String (controller) + ", CHANNEL "
                      + juce::String (channel));
        learnTarget = {};
        // forget already synced once, but without the new link, so the table has to be synced
        // again now that the link is in the tree.
        syncLearnTable();
        return;
    }

    // A rig may link one controller to several targets. They are copied out first, so no action
    // below runs while the LEARN children are being walked.
    juce::StringArray targets;
    for (const auto& link : learn)
        if (matches (link))
            targets.add (link[rig::target].toString());

    // A learned link takes precedence over the fixed layout, even on channel 13.
    if (targets.isEmpty() && channel == 13)
    {
        controllerCC (controller, value, press);
        if (controller >= 5 && controller <= 56)
            return;
    }

    const float v = (float) value / 127.0f;
    for (const auto& target : targets)
    {
        if (target == "play")
        {
            if (press)
                playStop (clock);
            continue;
        }
        if (target == "rec")
        {
            if (press)
                rec (*this);
            continue;
        }
        if (target.startsWith ("scene:"))
        {
            if (press)
                recallScene (slotOf (target));
            continue;
        }

        const double now = msNow();
        // Moves less than a second apart share one undo step while that step is still on top; a
        // longer pause starts another. With several targets the test runs again for each, against
        // the name the previous one left.
        const bool newStep = now - lastStepMs > 1000.0 || ! ownStepOpen (undoManager, learnedStepName);
        lastStepMs = now;
        const auto t = rig::parseTarget (target);
        const auto before = undoManager.getUndoDescription();

        // Switches toggle on a press and ignore the release. They leave learnedStepName alone, as
        // they are no part of a continuous gesture. A property that is absent counts as off, so
        // the first press turns it on.
        if (target.endsWith (":on") || target.endsWith (":mute") || target.endsWith (":solo"))
        {
            if (! press)
                continue;
            if (t.kind == rig::Target::field)
            {
                const auto f = field (t.uid);
                if (t.aspect == "on")
                    setFieldOn (t.uid, ! (bool) f.getProperty (rig::on, false));
                else if (t.aspect == "mute")
                    setFieldMute (t.uid, ! (bool) f.getProperty (rig::mute, false));
                else
                    setFieldSolo (t.uid, ! (bool) f.getProperty (rig::solo, false));
            }
            else if (t.kind == rig::Target::gate && t.aspect == "on")
            {
                setGateOn (t.uid, ! (bool) gate (t.uid).getProperty (rig::on, false));
            }
            continue;
        }

        // The 0 to 127 range maps to a tempo of 60 to 187, levels of 0 to 1.25 and a pan of -1 to
        // 1. Pan has to be tested before the general field case, which takes the remaining aspects
        // as level. A target that matches nothing skips the step name update.
        if (target == "tempo")
            setTempo (value + 60.0, newStep);
        else if (target == "master")
            setMasterLevel (v * 1.25f, newStep);
        else if (target.startsWith ("macro:"))
            setMacro (slotOf (target), v, newStep);
        else if (t.kind == rig::Target::field && t.aspect == "pan")
            setFieldPan (t.uid, v * 2.0f - 1.0f, newStep);
        else if (t.kind == rig::Target::field)
            setFieldLevel (t.uid, v * 1.25f, newStep);
        else if (t.kind == rig::Target::gate)
            setGateAmount (t.uid, v, newStep);
        else
            continue;
        learnedStepName = stepAfter (undoManager, before, newStep);
    }
}

void Engine::controllerCC (int controller, int value, bool press)
{
    // Strips are numbered by their order in the rig, returns after all other fields, and MIDI
    // tools get none. Adding or removing a field therefore shifts which strip a control reaches.
    juce::StringArray strips, rets;
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
    {
        if (! f.hasType (rig::FIELD) || f[rig::kind].toString() == rig::kMidiTool)
            continue;
        ((bool) f.getProperty (rig::ret, false) ? rets : strips).add (f[rig::uid].toString());
    }
    strips.addArray (rets);

    const float v = (float) value / 127.0f;
    const double now = msNow();
    const bool newStep = now - controllerStepMs > 1000.0 || ! ownStepOpen (undoManager, controllerStepName);
    controllerStepMs = now;
    const auto before = undoManager.getUndoDescription();

    // Six rows of eight strip controls from controller 5; a strip number without a field has none.
    const bool stripControl = controller >= 5 && controller <= 52;
    // Controller 21 gives row 2, strip 0: the second send of the first strip. Below 5 the division
    // still rounds to row 0 (3 gives -2 / 8 = 0), so stripControl has to guard the lookup.
    const int group = (controller - 5) / 8;
    const auto strip = stripControl ? strips[(controller - 5) % 8] : juce::String();
    const bool hasStrip = strip.isNotEmpty();

    auto send = [&] (int which)
    {
        const auto ret = returns()[which];
        // Nothing is written when there is no such return, when the strip is that return itself,
        // or when the send would close a loop.
        if (ret.isEmpty() || ret == strip || wouldLoop ("field:" + strip, "field:" + ret))
            return;
        setSend (strip, ret, v, newStep);
    };

    if (hasStrip)
    {
        switch (group)
        {
            case 0: setFieldLevel (strip, v * 1.25f, newStep); break;
            case 1: send (0); break;
            case 2: send (1); break;
            case 3: setFieldPan (strip, v * 2.0f - 1.0f, newStep); break;
            case 4:
                if (press)
                    setFieldSolo (strip, ! (bool) field (strip).getProperty (rig::solo, false));
                // Solo and mute return early, so a button never becomes the step that a fader move
                // continues.
                return;
            case 5:
                if (press)
                    setFieldMute (strip, ! (bool) field (strip).getProperty (rig::mute, false));
                return;
            default: return;
        }
        controllerStepName = stepAfter (undoManager, before, newStep);
        return;
    }

    // Reached by the transport buttons and by strip controls without a field; the latter fall to
    // the default case.
    if (! press)
        return;
    switch (controller)
    {
        case 53: stepScene (*this, false); break;
        case 54: playStop (clock); break;
        case 55: rec (*this); break;
        case 56: stepScene (*this, true); break;
        default: break;
    }
}

void Engine::forget (const juce::String& target)
{
    // Backwards, since removal shifts the children. Without a LEARN node the count is 0 and only
    // the sync runs.
    auto learn = rigTree.getChildWithName (rig::LEARN);
    for (int i = learn.getNumChildren(); --i >= 0;)
        if (learn.getChild (i).hasType (rig::LINK) && learn.getChild (i)[rig::target].toString() == target)
            learn.removeChild (i, nullptr);
    syncLearnTable();
}

// With no target pending, the next controller move acts again instead of binding.
void Engine::cancelLearn() { learnTarget = {}; }

juce::String Engine::describeTarget (const juce::String& target) const
{
    if (target == "tempo")
        return "TEMPO";
    if (target == "master")
        return "MASTER LEVEL";
    if (target == "rec")
        return "REC";
    if (target == "play")
        return "PLAY / STOP";
    if (target.startsWith ("macro:"))
        return macroName (slotOf (target));
    if (target.startsWith ("scene:"))
        return "SCENE " + target.fromFirstOccurrenceOf (":", false, false);

    // Mirrors the dispatch in handleController: a field aspect that is not named here is a level,
    // and a gate aspect other than "on" is its amount.
    const auto t = rig::parseTarget (target);
    if (t.kind == rig::Target::field)
    {
        const auto name = rig::shortName (field (t.uid)[rig::product].toString());
        if (t.aspect == "on")
            return name + " ON / OFF";
        if (t.aspect == "pan")
            return name + " PAN";
        if (t.aspect == "mute")
            return name + " MUTE";
        if (t.aspect == "solo")
            return name + " SOLO";
        return name + " LEVEL";
    }
    if (t.kind == rig::Target::gate)
    {
        const auto g = gate (t.uid);
        const auto name = g.isValid() ? describeGate (g) : juce::String();
        return "GATE " + name + (t.aspect == "on" ? " OPEN / CLOSE" : " AMOUNT");
    }
    return target.toUpperCase();
}

juce::MemoryBlock Engine::launchControlXL3Mode() const
{
    struct Control
    {
        int id, cc, s1, s2, s3;
    };

    // Indexed by controller number, in the same six rows of eight that controllerCC decodes: 5 is
    // "1 LEVEL", 13 is "1 SEND A" and 52 is "8 MUTE".
    std::array<juce::String, 128> labels;
    for (int n = 1; n <= 8; ++n)
    {
        labels[(size_t) (4 + n)] = juce::String (n) + " LEVEL";
        labels[(size_t) (12 + n)] = juce::String (n) + " SEND A";
        labels[(size_t) (20 + n)] = juce::String (n) + " SEND B";
        labels[(size_t) (28 + n)] = juce::String (n) + " PAN";
        labels[(size_t) (36 + n)] = juce::String (n) + " SOLO";
        labels[(size_t) (44 + n)] = juce::String (n) + " MUTE";
    }

    // Controllers 13 to 36 go on the first page; 5 to 12 and 37 to 52 go on the second. Each id
    // keeps a fixed distance from its controller within a group, such as 0x10 for 13 and 0x11 for
    // 14.
    std::vector<Control> knobs, rest;
    for (int i = 0; i < 24; ++i)
        knobs.push_back ({ 0x10 + i, 13 + i, i < 8 ? 0x1D : (i < 16 ? 0x19 : 0x25), 0x03, 0x00 });
    for (int j = 0; j < 8; ++j)
        rest.push_back ({ 0x28 + j, 5 + j, 0x00, 0x00, 0x00 });
    for (int k = 0; k < 16; ++k)
        rest.push_back ({ 0x30 + k, 37 + k, k < 8 ? 0x0D : 0x05, 0x03, 0x01 });

    // Upper case, then every code point outside space to '}' (the tilde too) becomes a space.
    auto encode = [] (const juce::String& text, size_t maxBytes)
    {
        // Each character yields one byte, so maxBytes also limits the character count, and the
        // bytes stay below 0x80 as SysEx data must.
        std::vector<juce::uint8> out;
        const auto upper = text.toUpperCase();   // kept alive: the pointer walks its characters
        for (auto p = upper.getCharPointer(); ! p.isEmpty() && out.size() < maxBytes;)
        {
            const auto c = p.getAndAdvance();
            out.push_back ((juce::uint8) (c >= 0x20 && c <= 0x7D ? c : 0x20));
        }
        return out;
    };

    juce::MemoryOutputStream bytes;
    auto page = [&] (int number, const std::vector<Control>& controls)
    {
        for (int b : { 0xF0, 0x00, 0x20, 0x29, 0x02, 0x15, 0x05, 0x00, 0x45, number, 0x7F, 0x20 })
            bytes.writeByte ((char) b);
        const auto name = encode ("VESK HOST", 16);
        bytes.writeByte ((char) name.size());
        bytes.write (name.data(), name.size());

        for (const auto& c : controls)
            for (int b : { 0x49, c.id & 0xFF, 0x02, c.s1, c.s2, 0x0C, c.s3 * 16, 0x00, c.cc & 0xFF, 0x7F, 0x00 })
                bytes.writeByte ((char) b);

        for (const auto& c : controls)
        {
            // The limit of 31 lets the length fit in the low five bits beside 0x60: "1 LEVEL" has
            // 7 characters and gives 0x67.
            const auto label = encode (labels[(size_t) c.cc], 31);
            bytes.writeByte ((char) (0x60 | (int) label.size()));
            bytes.writeByte ((char) (c.id & 0xFF));
            bytes.write (label.data(), label.size());
        }
        bytes.writeByte ((char) 0xF7);
    };

    // Two complete SysEx messages, each from 0xF0 to 0xF7, end up back to back in the one block.
    page (0x00, knobs);
    page (0x03, rest);
    return bytes.getMemoryBlock();
}
} // namespace vesk::zanjara
