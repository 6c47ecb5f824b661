#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <unordered_map>
#include <vector>

namespace vesk::zanjara::rig
{
/** The rig's FIELDs and GATEs by uid, its GATEs by their ends and whether a FIELD is soloed,
    kept in step with the rig tree, so that a lookup costs the same in a rig of any size. Each answers
    what a walk of the rig's first FIELDS or GATES container would: the first FIELD or GATE of a uid
    in document order (a damaged file may hold two), an invalid tree when none has it.

    It listens to the two containers themselves: a change of an item reaches the listeners of its
    container before those of the rig, so every listener of the rig finds the index in step. A
    container added or removed (a load, an undo) is found out by the next lookup. Message thread only. */
class RigIndex : private juce::ValueTree::Listener
{
public:
    explicit RigIndex (const juce::ValueTree& rig);
    ~RigIndex() override;

    /** An empty uid names nothing, even where a damaged FIELD or GATE lacks its uid. */
    juce::ValueTree field (const juce::String& uid) const;
    juce::ValueTree gate (const juce::String& uid) const;
    /** The first GATE whose `kind`, `src` and `dst` are exactly these. */
    juce::ValueTree gate (const juce::String& kind, const juce::String& src, const juce::String& dst) const;
    /** Every GATE of the rig's GATES whose `src` is exactly this endpoint, in no particular order. */
    const std::vector<juce::ValueTree>& gatesFrom (const juce::String& src) const;
    /** gatesFrom the output of the field of that uid ("field:" and the uid), without making that
        text again at each call: THE DITCH asks it for every card at every repaint. */
    const std::vector<juce::ValueTree>& gatesFromField (const juce::String& uid) const;
    /** Whether any FIELD of the rig's FIELDS has `solo` true. */
    bool anySolo() const;

    /** By field uid, the fields its output runs straight into: each GATE from a field's output to a
        field's input or side chain that is not a loop gate, of any kind, open or closed, in rig order. */
    using Downhill = std::unordered_map<juce::String, std::vector<juce::String>>;
    const Downhill& downhill() const;

private:
    /** The items of one container by the texts of some of their properties. */
    struct Keyed
    {
        std::vector<const juce::Identifier*> properties;
        bool ordered;   // each key's items in document order, so the first answers; else in any order
        std::unordered_map<juce::String, std::vector<juce::ValueTree>> items;

        /** The texts joined by line feeds; an empty key is not indexed. Texts that hold line feeds
            may share a key, so a lookup by several properties compares them again. */
        juce::String keyOf (const juce::ValueTree& item) const;
        bool uses (const juce::Identifier& property) const;
        void add (const juce::ValueTree& item, const juce::ValueTree& container);
        void remove (const juce::ValueTree& item);
        const std::vector<juce::ValueTree>* find (const juce::String& value) const;
    };

    /** The rig's first container of one type, and its items of one type by each key. */
    struct Items
    {
        const juce::Identifier& containerType;
        const juce::Identifier& itemType;
        std::vector<Keyed*> keys;
        juce::ValueTree container;

        bool holds (const juce::ValueTree& parent, const juce::ValueTree& child) const;
    };

    /** Brings one container's keys in step when the rig's first container of its type is another one. */
    const Items& current (Items& items) const;
    void rebuild (Items& items) const;
    void attach (Items& items, const juce::ValueTree& container) const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    const juce::ValueTree root;
    // Lookups bring the index in step, so it changes under const.
    mutable Keyed fieldUids, gateUids, gateEnds, gateSources;
    mutable Items fields, gates;
    // Counted again when asked after a change: a RESET writes every FIELD's solo in one go.
    mutable int soloed = -1;
    // Read again when asked after a gate changed: a menu asks it once per field it offers.
    mutable Downhill edges;
    mutable bool edgesRead = false;
    // The endpoint text of each field uid asked for; forgotten with the field.
    mutable std::unordered_map<juce::String, juce::String> fieldEnds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigIndex)
};
} // namespace vesk::zanjara::rig
