#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <unordered_map>
#include <vector>

namespace vesk::zanjara::rig
{
/** The rig's FIELDs and GATEs by uid, its GATEs by source endpoint and whether a FIELD is soloed,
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
    /** Every GATE of the rig's GATES whose `src` is exactly this endpoint, in no particular order. */
    const std::vector<juce::ValueTree>& gatesFrom (const juce::String& src) const;
    /** Whether any FIELD of the rig's FIELDS has `solo` true. */
    bool anySolo() const;

private:
    /** The items of one container by one of their properties. */
    struct Keyed
    {
        const juce::Identifier& key;
        bool ordered;   // each key's items in document order, so the first answers; else in any order
        std::unordered_map<juce::String, std::vector<juce::ValueTree>> items;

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
    mutable Keyed fieldUids, gateUids, gateSources;
    mutable Items fields, gates;
    // Counted again when asked after a change: a RESET writes every FIELD's solo in one go.
    mutable int soloed = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RigIndex)
};
} // namespace vesk::zanjara::rig
