/*
 * Answers lookups from hash maps that one walk of the FIELDS and GATES containers fills and the
 * tree callbacks then adjust item by item. Each lookup goes through current() first: when the
 * rig's first container of that type is another node, attach() moves the listener there and
 * rebuild() refills the maps. The solo count and the edges between fields are not adjusted but
 * marked stale, as -1 and false, and worked out again by the next call that needs them.
 */
#include "RigIndex.h"
#include "Endpoint.h"
#include "RigNames.h"
#include <algorithm>

namespace vesk::zanjara::rig
{
// A missing property reads as empty text but keeps its line feed, so a GATE without kind, src and
// dst has the key "\n\n": only a key of one property can be empty.
juce::String RigIndex::Keyed::keyOf (const juce::ValueTree& item) const
{
    juce::String key = item[*properties.front()].toString();
    for (size_t i = 1; i < properties.size(); ++i)
        key << "\n" << item[*properties[i]].toString();
    return key;
}

bool RigIndex::Keyed::uses (const juce::Identifier& property) const
{
    return std::any_of (properties.begin(), properties.end(), [&] (const auto* p) { return *p == property; });
}

void RigIndex::Keyed::add (const juce::ValueTree& item, const juce::ValueTree& container)
{
    const auto value = keyOf (item);
    if (value.isEmpty())
        return;
    auto& list = items[value];
    if (! ordered || list.empty())
    {
        list.push_back (item);
        return;
    }
    // A second item of one uid (a damaged file) takes its place among the others by its place in the container.
    const int at = container.indexOf (item);
    // With listed items at places 1 and 4 and the new one at 3, the search stops at 4 and the item
    // goes in before it.
    list.insert (std::find_if (list.begin(), list.end(), [&] (const auto& other) { return container.indexOf (other) > at; }),
                 item);
}

// Looks the item up by its present texts, so they must still be those it was indexed under;
// valueTreePropertyChanged rebuilds on a key change to keep that true.
void RigIndex::Keyed::remove (const juce::ValueTree& item)
{
    const auto it = items.find (keyOf (item));
    if (it == items.end())
        return;
    auto& list = it->second;
    list.erase (std::remove (list.begin(), list.end(), item), list.end());
    // No empty list stays behind, so whatever find() returns has a front() that callers take
    // unchecked.
    if (list.empty())
        items.erase (it);
}

const std::vector<juce::ValueTree>* RigIndex::Keyed::find (const juce::String& value) const
{
    const auto it = value.isNotEmpty() ? items.find (value) : items.end();
    return it != items.end() ? &it->second : nullptr;
}

bool RigIndex::Items::holds (const juce::ValueTree& parent, const juce::ValueTree& child) const
{
    // The listener also hears of changes to the container itself and to deeper nodes; this lets
    // through its direct children only. Trees compare by node, not by content.
    return parent == container && child.hasType (itemType);
}

RigIndex::RigIndex (const juce::ValueTree& rig)
    : root (rig),
      fieldUids { { &uid }, true, {} },
      gateUids { { &uid }, true, {} },
      gateEnds { { &kind, &src, &dst }, true, {} },
      gateSources { { &src }, false, {} },
      fields { FIELDS, FIELD, { &fieldUids }, {} },
      gates { GATES, GATE, { &gateUids, &gateEnds, &gateSources }, {} }
{
    // In a rig without the container both sides of the comparison in current() are invalid trees,
    // so nothing is attached and the maps stay empty.
    current (fields);
    current (gates);
}

RigIndex::~RigIndex()
{
    fields.container.removeListener (this);
    gates.container.removeListener (this);
}

void RigIndex::attach (Items& items, const juce::ValueTree& container) const
{
    // Off the old one first: a handle given another tree while it has listeners tells them so.
    items.container.removeListener (const_cast<RigIndex*> (this));
    items.container = container;
    // JUCE keeps listeners on the handle, not on the node, so the handle that registers has to be
    // the one stored in items.
    items.container.addListener (const_cast<RigIndex*> (this));
    rebuild (items);
}

void RigIndex::rebuild (Items& items) const
{
    if (&items == &fields)
        fieldEnds.clear();
    for (auto* k : items.keys)
    {
        k->items.clear();
        k->items.reserve ((size_t) items.container.getNumChildren());
    }
    // In document order, so each list is in order as it grows.
    for (const auto& item : items.container)
        if (item.hasType (items.itemType))
            for (auto* k : items.keys)
                if (const auto value = k->keyOf (item); value.isNotEmpty())
                    k->items[value].push_back (item);
    if (&items == &fields)
        soloed = -1;
    else
        edgesRead = false;
}

const RigIndex::Items& RigIndex::current (Items& items) const
{
    if (const auto first = root.getChildWithName (items.containerType); first != items.container)
        attach (items, first);
    return items;
}

juce::ValueTree RigIndex::field (const juce::String& id) const
{
    current (fields);
    const auto* list = fieldUids.find (id);
    return list != nullptr ? list->front() : juce::ValueTree();
}

juce::ValueTree RigIndex::gate (const juce::String& id) const
{
    current (gates);
    const auto* list = gateUids.find (id);
    return list != nullptr ? list->front() : juce::ValueTree();
}

juce::ValueTree RigIndex::gate (const juce::String& kindText, const juce::String& source, const juce::String& destination) const
{
    current (gates);
    // Kind "a", src "b\nc", dst "d" and kind "a", src "b", dst "c\nd" both give the key
    // "a\nb\nc\nd", hence the second comparison.
    if (const auto* list = gateEnds.find (kindText + "\n" + source + "\n" + destination))
        for (const auto& g : *list)
            if (g[kind].toString() == kindText && g[src].toString() == source && g[dst].toString() == destination)
                return g;
    return {};
}

const std::vector<juce::ValueTree>& RigIndex::gatesFrom (const juce::String& source) const
{
    // Static because a reference to it is returned. The other lists belong to the index and change
    // with the gates, so a caller that edits gates while looping needs a copy.
    static const std::vector<juce::ValueTree> none;
    current (gates);
    const auto* list = gateSources.find (source);
    return list != nullptr ? *list : none;
}

const std::vector<juce::ValueTree>& RigIndex::gatesFromField (const juce::String& uid) const
{
    auto end = fieldEnds.find (uid);
    if (end == fieldEnds.end())
        end = fieldEnds.emplace (uid, "field:" + uid).first;
    // The text is passed by reference into fieldEnds. That holds even if gatesFrom() rebuilds,
    // since a rebuild of the gates leaves fieldEnds alone.
    return gatesFrom (end->second);
}

bool RigIndex::anySolo() const
{
    const auto& items = current (fields);
    if (soloed < 0)
    {
        // Counting has to start from 0: from the stale -1, a single soloed FIELD would end at 0
        // and read as none.
        soloed = 0;
        for (const auto& f : items.container)
            if (f.hasType (FIELD) && (bool) f.getProperty (solo, false))
                ++soloed;
    }
    return soloed > 0;
}

const RigIndex::Downhill& RigIndex::downhill() const
{
    // Comes before the test of edgesRead, because attaching to another container clears that flag.
    const auto& items = current (gates);
    if (! edgesRead)
    {
        edges.clear();
        for (const auto& g : items.container)
        {
            if (! g.hasType (GATE) || (bool) g.getProperty (loop, false))
                continue;
            const auto a = parse (g[src].toString());
            const auto b = parse (g[dst].toString());
            // Gates A to B, B to C and a loop gate C to A give A: [B] and B: [C]. Two gates
            // between the same fields list the id twice.
            if (a.kind == End::field && b.onField())
                edges[a.id].push_back (b.id);
        }
        edgesRead = true;
    }
    return edges;
}

void RigIndex::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    for (auto* items : { &fields, &gates })
    {
        if (! items->holds (tree.getParent(), tree))
            continue;
        if (property == solo && items == &fields)
            soloed = -1;
        // `loop` is part of no key, so no rebuild follows its change and this line alone makes
        // downhill() read again.
        if ((property == src || property == dst || property == loop) && items == &gates)
            edgesRead = false;
        // A key changed in place (no editing operation does that; a hand-made edit may): the old value is gone.
        for (auto* k : items->keys)
            if (k->uses (property))
                return rebuild (*items);
    }
}

void RigIndex::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    for (auto* items : { &fields, &gates })
        if (items->holds (parent, child))
        {
            // JUCE reports a child once it is in place, so add() can ask the container for its
            // position.
            for (auto* k : items->keys)
                k->add (child, items->container);
            if (items == &fields)
                soloed = -1;
            else
                edgesRead = false;
        }
}

void RigIndex::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    for (auto* items : { &fields, &gates })
        if (items->holds (parent, child))
        {
            for (auto* k : items->keys)
                k->remove (child);
            if (items == &fields)
            {
                soloed = -1;
                // If another FIELD shares the uid, its text is simply made again when next asked
                // for.
                fieldEnds.erase (child[uid].toString());
            }
            else
                edgesRead = false;
        }
}

void RigIndex::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    // Only the order of items that share a uid can change an answer; nothing the program does moves an item.
    for (auto* items : { &fields, &gates })
        if (parent == items->container)
            rebuild (*items);
}
} // namespace vesk::zanjara::rig
