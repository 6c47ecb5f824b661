/*
 * Checks that the engine's lookups by uid, by ends and by source stay equal to a plain walk of the
 * rig tree. outOfStep works out each answer again from the tree and returns a text for the first
 * disagreement, or an empty string. The first test loads a damaged rig, runs one edit per case,
 * then undoes and redoes the whole history, comparing after each step, while LateListener compares
 * from inside the tree's callbacks. The second test writes the expected answers out by hand, so it
 * does not lean on the walk.
 */
#include "engine/Engine.h"
#include "support/ReadyEngine.h"
#include <gtest/gtest.h>
#include <functional>

using namespace vesk::zanjara;
using vesk::test::ReadyEngine;

namespace
{
// The properties are set with a null undo manager, so building an item leaves no undo step. A type
// other than FIELD gets a uid and nothing else, and its product argument is ignored.
juce::ValueTree item (const juce::Identifier& type, const juce::String& uid, const juce::String& product = "VESK GAIN")
{
    juce::ValueTree t (type);
    t.setProperty (rig::uid, uid, nullptr);
    if (type == rig::FIELD)
        t.setProperty (rig::product, product, nullptr).setProperty (rig::format, "VST3", nullptr).setProperty (rig::kind, rig::kEffect, nullptr)
            .setProperty (rig::on, true, nullptr);
    return t;
}

juce::ValueTree gateItem (const juce::String& uid, const juce::String& src, const juce::String& dst)
{
    auto g = item (rig::GATE, uid);
    g.setProperty (rig::kind, rig::kAudio, nullptr).setProperty (rig::src, src, nullptr).setProperty (rig::dst, dst, nullptr);
    return g.setProperty (rig::on, true, nullptr);
}

/** What a walk of the rig finds: the first item of the first container with that uid; nothing for an empty uid. */
juce::ValueTree walk (const juce::ValueTree& rigTree, const juce::Identifier& container, const juce::Identifier& type,
                      const juce::String& uid)
{
    // A missing property reads as an empty string, so without this check an empty uid would match
    // the FIELD that has none.
    if (uid.isNotEmpty())
        for (const auto& item : rigTree.getChildWithName (container))
            if (item.hasType (type) && item[rig::uid].toString() == uid)
                return item;
    return {};
}

// Goes depth first and calls visit for a child before that child's own children. The tree passed
// in is not visited itself.
void everyItem (const juce::ValueTree& tree, const std::function<void (const juce::ValueTree&)>& visit)
{
    for (const auto& child : tree)
    {
        visit (child);
        everyItem (child, visit);
    }
}

// Compares without regard to order but with regard to number: each match is erased from the copy
// b, so {x, x} against {x} fails on the second x, and leftovers in b fail at the end. ValueTree's
// == asks whether both handles refer to the same node, so two items with equal contents still
// differ.
bool sameItems (std::vector<juce::ValueTree> a, std::vector<juce::ValueTree> b)
{
    for (const auto& t : a)
        if (const auto it = std::find (b.begin(), b.end(), t); it != b.end())
            b.erase (it);
        else
            return false;
    return b.empty();
}

/** Every lookup of the index against the walk, for each uid and source anywhere in the tree
    (containers that are not the rig's first included), one uid the rig lacks and the empty uid. */
juce::String outOfStep (const Engine& engine)
{
    const auto& rigTree = engine.rigTree;
    juce::StringArray uids { "", "ffffffffff" }, sources { "field:ffffffffff" };
    everyItem (rigTree, [&] (const juce::ValueTree& t)
               {
                   uids.addIfNotAlreadyThere (t[rig::uid].toString());
                   sources.addIfNotAlreadyThere (t[rig::src].toString());
               });
    for (const auto& uid : uids)
    {
        // Node identity is compared, so the answer must be the first FIELD with this uid and not a
        // twin further down.
        if (engine.field (uid) != walk (rigTree, rig::FIELDS, rig::FIELD, uid))
            return "field " + uid;
        if (engine.gate (uid) != walk (rigTree, rig::GATES, rig::GATE, uid))
            return "gate " + uid;
    }
    // Each item in the tree lends its kind, src and dst as a question, even a FIELD, whose ends
    // read as empty. The gate made here asks for ends that no gate in these rigs has.
    std::vector<juce::ValueTree> ends { gateItem ({}, "in:1", "field:ffffffffff") };
    everyItem (rigTree, [&] (const juce::ValueTree& t) { ends.push_back (t); });
    for (const auto& e : ends)
    {
        const auto kind = e[rig::kind].toString(), src = e[rig::src].toString(), dst = e[rig::dst].toString();
        juce::ValueTree first;
        for (const auto& g : rigTree.getChildWithName (rig::GATES))
            if (g.hasType (rig::GATE) && g[rig::kind].toString() == kind && g[rig::src].toString() == src
                && g[rig::dst].toString() == dst)
            {
                first = g;
                break;
            }
        if (engine.findGate (kind, src, dst) != first)
            return "gate " + kind + " " + src + " > " + dst;
    }
    for (const auto& src : sources)
    {
        // For an empty source this list stays empty, so gatesFrom must not hand out gates that
        // lack a src.
        std::vector<juce::ValueTree> from;
        for (const auto& g : rigTree.getChildWithName (rig::GATES))
            if (g.hasType (rig::GATE) && src.isNotEmpty() && g[rig::src].toString() == src)
                from.push_back (g);
        if (! sameItems (engine.index.gatesFrom (src), from))
            return "gates from " + src;
        if (src.startsWith ("field:") && ! sameItems (engine.index.gatesFromField (src.substring (6)), from))
            return "gates from the field of " + src;
    }
    // Maps the uid of a source field to the uids its gates lead to, leaving out loops and gates
    // with an end elsewhere. In the damaged rig f2 alone qualifies and gives 000000000b the entry
    // 000000000a. Ids are pushed in tree order and repeats are kept, so the index must match in
    // both.
    rig::RigIndex::Downhill downhill;
    for (const auto& g : rigTree.getChildWithName (rig::GATES))
    {
        const auto a = rig::parse (g[rig::src].toString()), b = rig::parse (g[rig::dst].toString());
        if (g.hasType (rig::GATE) && ! (bool) g.getProperty (rig::loop, false) && a.kind == rig::End::field && b.onField())
            downhill[a.id].push_back (b.id);
    }
    if (engine.index.downhill() != downhill)
        return "downhill";
    bool solo = false;
    for (const auto& f : rigTree.getChildWithName (rig::FIELDS))
        solo = solo || (f.hasType (rig::FIELD) && (bool) f.getProperty (rig::solo, false));
    return engine.index.anySolo() != solo ? juce::String ("solo") : juce::String();
}

/** Listens as a page does, added after the engine, and looks at the index in every callback. */
struct LateListener : juce::ValueTree::Listener
{
    // The engine is held by reference and the listener detaches in its destructor, so it has to be
    // destroyed before the engine. The test declares it after ReadyEngine, which gives that order.
    explicit LateListener (Engine& e) : engine (e) { engine.rigTree.addListener (this); }
    ~LateListener() override { engine.rigTree.removeListener (this); }

    void look (const char* what)
    {
        if (const auto fault = outOfStep (engine); fault.isNotEmpty() && faults.isEmpty())
            faults = juce::String (what) + ": " + fault;
    }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { look ("property"); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { look ("child added"); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { look ("child removed"); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { look ("order"); }

    Engine& engine;
    juce::String faults;
};

/** A damaged rig: two FIELDs share uid a, two GATEs share uid f1, two GATEs share their ends, and
    one FIELD has no uid. */
juce::ValueTree damagedRig()
{
    // The edits below pick items by position. FIELDS holds a, b, a and one without a uid at 0 to
    // 3; GATES holds f1, f2, f1 and f4 at 0 to 3. Changing the order here changes what the cases
    // test.
    auto tree = rig::empty ("DAMAGED");
    auto fields = tree.getChildWithName (rig::FIELDS);
    fields.appendChild (item (rig::FIELD, "000000000a", "VESK GAIN"), nullptr);
    fields.appendChild (item (rig::FIELD, "000000000b", "VESK BELL"), nullptr);
    fields.appendChild (item (rig::FIELD, "000000000a", "VESK KEEPER"), nullptr);
    fields.appendChild (juce::ValueTree (rig::FIELD).setProperty (rig::product, "VESK DRONE", nullptr), nullptr);
    auto gates = tree.getChildWithName (rig::GATES);
    gates.appendChild (gateItem ("00000000f1", "field:000000000a", rig::kMain), nullptr);
    gates.appendChild (gateItem ("00000000f2", "field:000000000b", "field:000000000a"), nullptr);
    gates.appendChild (gateItem ("00000000f1", "field:000000000b", rig::kMain), nullptr);
    gates.appendChild (gateItem ("00000000f4", "field:000000000b", rig::kMain), nullptr);
    return tree;
}
} // namespace

// The index answers what a walk of the rig answers, after every edit, undo and redo of each case,
// and already while the rig's listeners hear the change.
TEST (RigIndex, AnswersWhatTheWalkAnswersThroughEditsUndoAndRedo)
{
    using Edit = std::function<void (Engine&)>;
    const auto fields = [] (Engine& e) { return e.rigTree.getChildWithName (rig::FIELDS); };
    const auto gates = [] (Engine& e) { return e.rigTree.getChildWithName (rig::GATES); };
    const struct
    {
        const char* name;
        Edit edit;
    } cases[] = {
        { "a field added and gates dug", [] (Engine& e)
          {
              ProductInfo info;
              e.maker.find ("VESK BELL", "VST3", info);
              const auto uid = e.addField (info);
              e.addGate (rig::kAudio, "field:" + uid, "field:000000000b");
          } },
        { "a gate filled in", [] (Engine& e) { e.removeGate ("00000000f2"); } },
        { "the first of two fields of one uid removed", [=] (Engine& e) { fields (e).removeChild (0, &e.undoManager); } },
        { "the first of two gates of one uid removed", [=] (Engine& e) { gates (e).removeChild (0, &e.undoManager); } },
        { "the second of two gates of one uid removed", [=] (Engine& e) { gates (e).removeChild (2, &e.undoManager); } },
        { "a field of a known uid put first", [=] (Engine& e)
          { fields (e).addChild (item (rig::FIELD, "000000000b", "VESK DRONE"), 0, &e.undoManager); } },
        { "uids changed in place", [=] (Engine& e)
          {
              // Position 0 gives up a, which leaves VESK KEEPER at 2 as its owner. The next line
              // turns b at 1 into a, and since that stands before 2 the answer moves back up to
              // VESK BELL.
              fields (e).getChild (0).setProperty (rig::uid, "000000000c", &e.undoManager);
              fields (e).getChild (1).setProperty (rig::uid, "000000000a", &e.undoManager);
              gates (e).getChild (1).removeProperty (rig::uid, &e.undoManager);
              gates (e).getChild (3).setProperty (rig::kind, rig::kMidi, &e.undoManager);
          } },
        { "a gate's ends and loop changed", [=] (Engine& e)
          {
              gates (e).getChild (1).setProperty (rig::src, "field:000000000a", &e.undoManager);
              gates (e).getChild (2).setProperty (rig::dst, "field:000000000a:side", &e.undoManager);
              // A loop gate stays in the lookups by uid, ends and source but drops out of
              // downhill.
              gates (e).getChild (2).setProperty (rig::loop, true, &e.undoManager);
          } },
        { "solo on and off", [=] (Engine& e)
          {
              e.setFieldSolo ("000000000b", true);
              fields (e).getChild (2).setProperty (rig::solo, true, &e.undoManager);
              // The field at 2 is still soloed, so anySolo must stay true after this one goes off.
              e.setFieldSolo ("000000000b", false);
          } },
        { "fields of one uid moved", [=] (Engine& e) { fields (e).moveChild (2, 0, &e.undoManager); } },
        { "a soloed field removed", [=] (Engine& e)
          {
              fields (e).getChild (1).setProperty (rig::solo, true, &e.undoManager);
              // No solo property changes here; the removal itself has to bring anySolo back to
              // false.
              fields (e).removeChild (1, &e.undoManager);
          } },
        { "the containers replaced", [] (Engine& e)
          {
              // Until the new container arrives the rig has no FIELDS, and each field lookup must
              // come back invalid while listeners hear the removal.
              e.rigTree.removeChild (e.rigTree.getChildWithName (rig::FIELDS), &e.undoManager);
              juce::ValueTree other (rig::FIELDS);
              other.appendChild (item (rig::FIELD, "000000000d"), nullptr);
              e.rigTree.appendChild (other, &e.undoManager);
              e.rigTree.removeChild (e.rigTree.getChildWithName (rig::GATES), &e.undoManager);
          } },
        { "a second FIELDS put first, then one behind", [] (Engine& e)
          {
              juce::ValueTree first (rig::FIELDS), last (rig::FIELDS);
              first.appendChild (item (rig::FIELD, "000000000b", "VESK DRONE"), nullptr);
              last.appendChild (item (rig::FIELD, "000000000e"), nullptr);
              // Lookups read the first FIELDS, so putting this one in front hides the old fields:
              // a is no longer found and b becomes VESK DRONE.
              e.rigTree.addChild (first, 0, &e.undoManager);
              // A container behind the first must change no answer, so 000000000e stays unknown.
              e.rigTree.appendChild (last, &e.undoManager);
              e.rigTree.getChildWithName (rig::FIELDS).appendChild (item (rig::FIELD, "000000000f"), &e.undoManager);
          } },
        { "another rig loaded", [] (Engine& e)
          {
              auto other = rig::empty ("OTHER");
              other.getChildWithName (rig::FIELDS).appendChild (item (rig::FIELD, "000000000a", "VESK BELL"), nullptr);
              other.getChildWithName (rig::GATES).appendChild (gateItem ("00000000f3", "in:1", rig::kMain), nullptr);
              e.loadRigTree (other, "RIG OTHER");
          } },
        { "an invalid tree loaded, then a field added", [] (Engine& e)
          {
              // The rig then has no containers. The case does not say what addField makes of that,
              // just that index and walk agree afterwards.
              e.loadRigTree ({}, "RIG NOTHING");
              ProductInfo info;
              e.maker.find ("VESK GAIN", "VST3", info);
              e.addField (info);
          } },
    };

    for (const auto& c : cases)
    {
        ReadyEngine ready;
        auto& engine = ready.engine;
        engine.loadRigTree (damagedRig(), "RIG DAMAGED");
        ASSERT_EQ (outOfStep (engine), "") << "loaded";
        LateListener late (engine);

        Engine::step (engine.undoManager, "EDIT");
        c.edit (engine);
        EXPECT_EQ (outOfStep (engine), "") << c.name;
        int undone = 0;
        // Runs until the history is empty, and since loading is undoable that goes past the edit
        // to the rig before the load. The count lets the redo loop replay the same number of
        // steps.
        for (; engine.undoManager.canUndo(); ++undone)
        {
            engine.undoManager.undo();
            EXPECT_EQ (outOfStep (engine), "") << c.name << ", undo " << undone + 1;
        }
        for (int i = 0; i < undone; ++i)
        {
            engine.undoManager.redo();
            EXPECT_EQ (outOfStep (engine), "") << c.name << ", redo " << i + 1;
        }
        EXPECT_EQ (late.faults, "") << c.name;
    }
}

// The answers a damaged rig gets, spelled out: the walk's first in document order, never a FIELD without a uid.
TEST (RigIndex, TwoItemsOfOneUidAnswerTheFirstUntilItGoes)
{
    ReadyEngine ready;
    auto& engine = ready.engine;
    engine.loadRigTree (damagedRig(), "RIG DAMAGED");
    auto fields = engine.rigTree.getChildWithName (rig::FIELDS);
    auto gates = engine.rigTree.getChildWithName (rig::GATES);

    EXPECT_EQ (engine.field ("000000000a")[rig::product], "VESK GAIN");
    EXPECT_EQ (engine.gate ("00000000f1")[rig::src], "field:000000000a");
    EXPECT_FALSE (engine.field ("").isValid());
    EXPECT_EQ (engine.fieldWhy ("000000000b"), "");

    // Leaves VESK KEEPER as the one field a, and f2, f1, f4 as the gates.
    fields.removeChild (0, &engine.undoManager);
    gates.removeChild (0, &engine.undoManager);
    EXPECT_EQ (engine.field ("000000000a")[rig::product], "VESK KEEPER");
    EXPECT_EQ (engine.gate ("00000000f1")[rig::src], "field:000000000b");
    EXPECT_EQ (engine.findGate (rig::kAudio, "field:000000000b", rig::kMain), engine.gate ("00000000f1"));
    // Position 1 is now f1, because the earlier removal moved the rest up by one.
    gates.removeChild (1, &engine.undoManager);
    EXPECT_EQ (engine.findGate (rig::kAudio, "field:000000000b", rig::kMain), engine.gate ("00000000f4"));
    // f4 and f2 are the last two gates leaving b. The reason appears once both are closed.
    engine.setGateOn ("00000000f4", false);
    engine.setGateOn ("00000000f2", false);
    EXPECT_EQ (engine.fieldWhy ("000000000b"), "NO GATE OPEN: ITS WATER GOES NOWHERE");

    engine.setFieldSolo ("000000000b", true);
    EXPECT_EQ (engine.mixWhy ("000000000a"), "SILENT: ANOTHER STRIP IS SOLOED  (THE MIXER)");
}
