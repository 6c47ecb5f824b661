/*
 * Arranges the strips as Live tracks and writes them into the blank set's tree. group decides
 * which strips follow one another, which become returns and which one may sit on the main track;
 * the code after it reads that Layout. addTracks has to run first, because routeMidi looks up the
 * track ids it hands out. fillMain comes after it, since NextPointeeId is taken from a counter
 * that addTracks moves on. noteLeftOut goes last: it reports what the others didn't put into
 * placedFields and placedWires.
 */
#include "ExportWork.h"
#include <cmath>

namespace vesk::zanjara::exporter
{
namespace
{
const juce::String kField { "field:" };

// Allows for rounding: a gate at 0.995 counts as full, one at 0.98 doesn't.
bool full (float amount) { return amount >= 0.99f; }

// The wires one of whose ends (src or dst) is the field's main bus.
std::vector<const Wire*> wiresAt (const std::vector<Wire>& audio, juce::String Wire::*end, const juce::String& uid)
{
    // Holds addresses inside the caller's vector. placedWires uses the same addresses as
    // identities, so the vector must not grow or move while an export runs.
    std::vector<const Wire*> out;
    for (const auto& w : audio)
        if (w.*end == kField + uid)
            out.push_back (&w);
    return out;
}

std::vector<const Wire*> inputsOf (const std::vector<Wire>& audio, const juce::String& uid)
{
    return wiresAt (audio, &Wire::dst, uid);
}

std::vector<const Wire*> outputsOf (const std::vector<Wire>& audio, const juce::String& uid)
{
    return wiresAt (audio, &Wire::src, uid);
}

bool fromField (const Wire& w) { return rig::parse (w.src).kind == rig::End::field; }

bool reachesMain (const std::vector<Wire>& audio, const juce::String& uid)
{
    for (const auto* w : outputsOf (audio, uid))
        if (w->dst == rig::kMain)
            return true;
    return false;
}

// Pair 1 is "1/2", pair 2 is "3/4".
juce::String pairText (int pair) { return juce::String (2 * pair - 1) + "/" + juce::String (2 * pair); }
} // namespace

Layout group (const std::vector<Strip>& strips, const std::vector<Wire>& audio)
{
    Layout l;

    // First pass: an effect whose sole audio input is a full, switched-on gate from a field can
    // share that field's track. A second input or a lower amount can't be expressed by the order
    // of devices alone.
    for (const auto& s : strips)
    {
        if (s.kind != rig::kEffect || s.ret)
            continue;
        const auto ins = inputsOf (audio, s.uid);
        if (ins.size() != 1 || ! ins[0]->on || ! full (ins[0]->amount) || ! fromField (*ins[0]))
            continue;
        const auto source = rig::parse (ins[0]->src).id;
        // A source leads to one follower, the first in strip order. When a synth feeds two effects
        // in full, the second one isn't chained and heads a track of its own.
        if (l.successor.count (source) == 0)
        {
            l.successor[source] = s.uid;
            l.chained.insert (s.uid);
        }
    }

    // Second pass: what wasn't chained gets a role. Effects that feed one another in a closed ring
    // with no other input are all chained, so none of them heads a track and noteLeftOut names
    // them.
    for (const auto& s : strips)
    {
        if (l.chained.count (s.uid) > 0 || s.kind == rig::kMidiTool)
            continue;
        if (s.ret)
        {
            l.returns.add (s.uid);
            continue;
        }
        const auto ins = inputsOf (audio, s.uid);
        int fromFields = 0;
        bool allFull = true;
        for (const auto* w : ins)
        {
            fromFields += fromField (*w) ? 1 : 0;
            allFull = allFull && full (w->amount);
        }
        // An effect fed by two or more fields works as a bus. Two synths at 1.0 into a limiter
        // wired to main make it the master chain, as the main track sums its tracks at full. With
        // one of them at 0.5 it becomes a return, where each track's send can hold its own amount.
        if (s.kind == rig::kEffect && fromFields >= 2)
        {
            if (allFull && reachesMain (audio, s.uid) && l.master.isEmpty())
                l.master = s.uid;
            else
                l.returns.add (s.uid);
            continue;
        }
        l.heads.add (s.uid);
    }

    for (const auto& s : strips)
        if (s.kind == rig::kMidiTool)
            l.heads.add (s.uid);

    // What reaches Live's main track passes the devices on it. If some head's chain goes to main
    // directly, keeping the master there would process that signal as well, so the master moves to
    // the end of the returns.
    if (l.master.isNotEmpty())
    {
        for (const auto& head : l.heads)
        {
            const Strip* h = nullptr;
            for (const auto& s : strips)
                if (s.uid == head)
                    h = &s;   // the later of equal uids, as the strip index keeps it
            if (h == nullptr || h->kind == rig::kMidiTool)
                continue;
            if (reachesMain (audio, followChain (l, head).strings.getLast()))
            {
                l.returns.add (l.master);
                l.master.clear();
                break;
            }
        }
    }
    return l;
}

juce::StringArray followChain (const Layout& layout, const juce::String& uid)
{
    juce::StringArray chain { uid };
    // A ring in the successor map would otherwise loop here for good; the chain ends before the
    // first uid it already holds.
    std::set<juce::String> seen { uid };
    for (;;)
    {
        const auto next = layout.successor.find (chain.strings.getLast());
        if (next == layout.successor.end() || seen.count (next->second) > 0)
            return chain;
        chain.add (next->second);
        seen.insert (next->second);
    }
}

const Strip* Work::strip (const juce::String& uid) const
{
    const auto at = stripIndex.find (uid);
    return at == stripIndex.end() ? nullptr : &strips[at->second];
}

namespace
{
std::unique_ptr<juce::XmlElement> blank (const juce::XmlElement& pattern)
{
    auto track = std::make_unique<juce::XmlElement> (pattern);
    auto* t = track.get();
    auto empty = [] (juce::XmlElement* e)
    {
        if (e != nullptr)
            e->deleteAllChildElements();
    };
    empty (path (t, "AutomationEnvelopes/Envelopes"));
    empty (path (t, "DeviceChain/DeviceChain/Devices"));
    // The slots themselves stay and just their contents go, so the track keeps as many slots as
    // the pattern had.
    for (const auto* list : { "DeviceChain/MainSequencer/ClipSlotList", "DeviceChain/FreezeSequencer/ClipSlotList" })
        if (auto* slots = path (t, list))
            for (auto* c : slots->getChildIterator())
                empty (path (c, "ClipSlot/Value"));
    empty (path (t, "DeviceChain/MainSequencer/Sample/ArrangerAutomation/Events"));
    empty (path (t, "DeviceChain/MainSequencer/ClipTimeable/ArrangerAutomation/Events"));
    return track;
}

void setName (juce::XmlElement* track, const juce::String& name)
{
    setValue (path (track, "Name/EffectiveName"), name);
    setValue (path (track, "Name/UserName"), name);
}

void setRouting (juce::XmlElement* track, const juce::String& routing, const juce::String& target,
                 const juce::String& upper, const juce::String& lower)
{
    auto* r = path (track, "DeviceChain/" + routing);
    setValue (child (r, "Target"), target);
    setValue (child (r, "UpperDisplayString"), upper);
    setValue (child (r, "LowerDisplayString"), lower);
}

void setMix (juce::XmlElement* track, float level, float pan, bool mute, bool solo)
{
    auto* mixer = path (track, "DeviceChain/Mixer");
    if (mixer == nullptr)
        return;
    // A level of 0 isn't written as 0 but as the floor, "0.0003162", or -70 dB.
    setValue (path (mixer, "Volume/Manual"), fixed (limited (level, kFloor, kVolumeCeiling)));
    setValue (path (mixer, "Pan/Manual"), fixed (limited (pan, -1.0f, 1.0f)));
    // Speaker states that the track is heard, so it is the reverse of mute.
    setValue (path (mixer, "Speaker/Manual"), mute ? "false" : "true");
    setValue (child (mixer, "SoloSink"), solo ? "true" : "false");
}

void buildSends (juce::XmlElement* track, int returns)
{
    auto* sends = path (track, "DeviceChain/Mixer/Sends");
    if (sends == nullptr || sends->getFirstChildElement() == nullptr)
        return;
    // Copied before the list is cleared, as the original is deleted with it.
    const juce::XmlElement pattern (*sends->getFirstChildElement());
    sends->deleteAllChildElements();
    // Send i belongs to return i in layout.returns, and fillTrack finds its send by that index.
    // They start at the floor, so a return the track isn't wired to gets -70 dB.
    for (int i = 0; i < returns; ++i)
    {
        auto* send = new juce::XmlElement (pattern);
        send->setAttribute ("Id", i);
        setValue (path (send, "Send/Manual"), fixed (kFloor));
        sends->addChildElement (send);
    }
}

juce::String shortOf (const Work& work, const juce::String& uid)
{
    const auto* s = work.strip (uid);
    return s != nullptr ? rig::shortName (s->product) : juce::String();
}

void placeChain (Work& work, const juce::StringArray& chain)
{
    for (int m = 0; m < chain.size(); ++m)
    {
        work.placedFields.insert (chain[m]);
        // The gate between two neighbours needs no element of its own: the order of devices says
        // it. It is marked placed so that noteLeftOut stays quiet about it.
        if (m > 0)
            for (const auto* w : inputsOf (work.audio, chain[m]))
                if (w->src == kField + chain[m - 1])
                    work.placedWires.insert (w);
    }
}

void fillTrack (Work& work, juce::XmlElement* track, const juce::StringArray& chain)
{
    auto context = work.devices();
    auto* devices = path (track, "DeviceChain/DeviceChain/Devices");
    for (const auto& uid : chain)
        if (const auto* s = work.strip (uid))
            if (auto device = makeDevice (*s, context); device != nullptr && devices != nullptr)
                devices->addChildElement (device.release());
    // Also marks fields whose makeDevice came back null, because that already left a note.
    placeChain (work, chain);

    const auto last = chain.strings.getLast();
    // A track has one output. Main, or the master chain that sits there, wins and ends the search;
    // failing that the last external pair holds, and with neither the output is none. Gates that
    // lose here and feed no return stay unplaced, and noteLeftOut names them.
    juce::String target = "AudioOut/None", upper = "No Output", lower;
    const Wire* routed = nullptr;
    for (const auto* w : outputsOf (work.audio, last))
    {
        const auto end = rig::parse (w->dst);
        if (w->dst == rig::kMain
            || (end.kind == rig::End::field && work.layout.master.isNotEmpty() && end.id == work.layout.master))
        {
            target = "AudioOut/Main";
            upper = "Main";
            // An external pair seen earlier may have left its "3/4" here.
            lower.clear();
            routed = w;
            break;
        }
        if (end.kind == rig::End::outputPair && end.number >= 2)
        {
            // The target counts from 0: pair 2 gives "AudioOut/External/S1" with "3/4" as its
            // text.
            target = "AudioOut/External/S" + juce::String (end.number - 1);
            upper = "Ext. Out";
            lower = pairText (end.number);
            routed = w;
        }
    }
    if (routed != nullptr)
        work.placedWires.insert (routed);
    setRouting (track, "AudioOutputRouting", target, upper, lower);

    auto* sends = path (track, "DeviceChain/Mixer/Sends");
    // Gates from the whole chain are looked at, not just from its end, because one into a return
    // needs a send wherever it starts. Live takes sends at the end of the track, so one from
    // earlier in the chain also gets a note.
    for (int m = 0; m < chain.size(); ++m)
    {
        for (const auto* w : outputsOf (work.audio, chain[m]))
        {
            const auto end = rig::parse (w->dst);
            const int k = end.kind == rig::End::field ? work.layout.returns.indexOf (end.id) : -1;
            if (k < 0)
                continue;
            work.placedWires.insert (w);
            // A gate that is switched off counts as 0, which the limit lifts to the floor, so its
            // send reads "0.0003162".
            if (sends != nullptr)
                if (auto* send = sends->getChildElement (k))
                    setValue (path (send, "Send/Manual"), fixed (limited (w->on ? w->amount : 0.0f, kFloor, kSendCeiling)));
            if (m < chain.size() - 1)
                work.result.notes.add ("SEND " + work.engine.describe (w->src, w->dst)
                                       + ": in Live it leaves from the end of the track");
        }
    }
}

void addTrack (Work& work, std::unique_ptr<juce::XmlElement> track, const juce::String& uid)
{
    track->setAttribute ("Id", work.trackId);
    if (uid.isNotEmpty())
        work.trackIds[uid] = work.trackId;
    ++work.trackId;
    // Has to come after the devices are in, so that their placeholder ids are numbered along with
    // the track's own.
    renumber (*track, work.pointee);
    auto* t = track.release();
    // The set's tree takes ownership; work.tracks keeps a borrowed pointer for routeMidi.
    work.set.tracks->addChildElement (t);
    if (uid.isNotEmpty())
        work.tracks.emplace_back (uid, t);
}
} // namespace

void addTracks (Work& work)
{
    const auto& layout = work.layout;

    for (const auto& head : layout.heads)
    {
        const auto* h = work.strip (head);
        if (h == nullptr)
            continue;
        const bool effect = h->kind == rig::kEffect;
        auto track = blank (effect ? *work.set.audioTrack : *work.set.midiTrack);
        const auto chain = followChain (layout, head);

        juce::StringArray names;
        for (const auto& uid : chain)
            names.add (shortOf (work, uid));
        setName (track.get(), names.joinIntoString (" > "));
        // The sends must exist before fillTrack, which writes amounts into them by index.
        buildSends (track.get(), layout.returns.size());
        fillTrack (work, track.get(), chain);

        const auto* last = work.strip (chain.strings.getLast());
        if (last == nullptr)
            last = h;
        // The chain's end decides level and pan, except that a MIDI tool's track stays at 1.0.
        // Mute and solo count from either end.
        setMix (track.get(), h->kind == rig::kMidiTool ? 1.0f : last->level, last->pan, h->mute || last->mute,
                h->solo || last->solo);

        if (effect)
        {
            const Wire* fromInput = nullptr;
            for (const auto* w : inputsOf (work.audio, head))
                if (rig::parse (w->src).kind == rig::End::inputPair)
                    fromInput = w;
            // Pair 1 becomes "AudioIn/External/S0" with "1/2" as its text; without an input gate
            // the pattern's own routing stays.
            if (fromInput != nullptr)
            {
                work.placedWires.insert (fromInput);
                const int n = rig::parse (fromInput->src).number;
                setRouting (track.get(), "AudioInputRouting", "AudioIn/External/S" + juce::String (n - 1), "Ext. In", pairText (n));
                setValue (path (track.get(), "DeviceChain/MainSequencer/MonitoringEnum"), "0");
            }
        }
        // Comes after fillTrack because it overwrites whatever output was chosen there.
        if (h->kind == rig::kMidiTool)
            setRouting (track.get(), "AudioOutputRouting", "AudioOut/None", "No Output", {});

        addTrack (work, std::move (track), head);
    }

    for (const auto& ret : layout.returns)
    {
        const auto* r = work.strip (ret);
        if (r == nullptr)
            continue;
        auto track = blank (*work.set.returnTrack);
        const auto chain = followChain (layout, ret);
        setName (track.get(), rig::shortName (r->product));
        buildSends (track.get(), layout.returns.size());
        fillTrack (work, track.get(), chain);
        const auto* last = work.strip (chain.strings.getLast());
        if (last == nullptr)
            last = r;
        setMix (track.get(), last->level, last->pan, r->mute, false);
        addTrack (work, std::move (track), ret);
    }
}

void routeMidi (Work& work)
{
    for (const auto& w : work.midi)
    {
        const auto src = rig::parse (w.src), dst = rig::parse (w.dst);
        if (src.kind != rig::End::field || dst.kind != rig::End::field)
            continue;
        const auto from = work.trackIds.find (src.id);
        // trackIds holds heads and returns, so a gate to or from a field further down a chain has
        // no track to name and is left for noteLeftOut.
        if (from == work.trackIds.end() || work.trackIds.count (dst.id) == 0)
            continue;
        // The first track made has id 100, so a gate from it sets "MidiIn/Track.100/TrackOut".
        for (auto& [uid, track] : work.tracks)
            if (uid == dst.id)
                setRouting (track, "MidiInputRouting", "MidiIn/Track." + juce::String (from->second) + "/TrackOut",
                            shortOf (work, src.id), {});
        work.placedWires.insert (&w);
    }

    for (const auto& w : work.midi)
    {
        const auto src = rig::parse (w.src), dst = rig::parse (w.dst);
        if (dst.kind == rig::End::midiOut)
        {
            work.result.notes.add ("MIDI " + work.engine.describe (w.src, w.dst)
                                   + ": set the track's MIDI To in Live");
            work.placedWires.insert (&w);
        }
        // A track hears every MIDI input in Live: a port's notes into a track's product arrive.
        if ((src.kind == rig::End::midiIn || w.src == rig::kAllMidiIn) && dst.kind == rig::End::field
            && work.trackIds.count (dst.id) > 0)
            work.placedWires.insert (&w);
    }
}

void fillMain (Work& work)
{
    auto* liveSet = work.set.liveSet;
    const auto& rigTree = work.engine.rigTree;

    auto* main = child (liveSet, "MainTrack");
    if (main == nullptr)
        work.result.notes.add ("THE MAIN TRACK: the blank set has none, so the tempo and the master level are left out");
    if (main != nullptr)
    {
        const double tempo = rigTree.getProperty (rig::tempo, 120.0);
        // fixed would turn a tempo that isn't finite into 0, so 120 is put in first.
        setValue (path (main, "DeviceChain/Mixer/Tempo/Manual"), fixed (std::isfinite (tempo) ? tempo : 120.0));
        const float master = (float) (double) rigTree.getProperty (rig::masterLevel, 1.0);
        setValue (path (main, "DeviceChain/Mixer/Volume/Manual"), fixed (limited (master, kFloor, kVolumeCeiling)));

        if (work.layout.master.isNotEmpty())
        {
            auto context = work.devices();
            auto* devices = path (main, "DeviceChain/DeviceChain/Devices");
            const auto chain = followChain (work.layout, work.layout.master);
            placeChain (work, chain);
            for (const auto* w : outputsOf (work.audio, chain.strings.getLast()))
                if (w->dst == rig::kMain)
                    work.placedWires.insert (w);
            for (const auto& uid : chain)
            {
                if (const auto* s = work.strip (uid))
                {
                    if (auto device = makeDevice (*s, context); device != nullptr && devices != nullptr)
                    {
                        // The main track doesn't pass through addTrack, so its new devices are
                        // numbered here from the same counter.
                        renumber (*device, work.pointee);
                        devices->addChildElement (device.release());
                    }
                }
            }
        }
    }

    auto* sendsPre = child (liveSet, "SendsPre");
    if (sendsPre == nullptr && ! work.layout.returns.isEmpty())
        work.result.notes.add ("SENDS: the blank set has no SendsPre, so every send is post-fader in Live");
    if (sendsPre != nullptr)
    {
        sendsPre->deleteAllChildElements();
        for (int i = 0; i < work.layout.returns.size(); ++i)
        {
            auto* e = sendsPre->createNewChildElement ("SendPreBool");
            e->setAttribute ("Id", i);
            e->setAttribute ("Value", "false");
        }
    }

    // Read once the numbering is over. With the counter at 900 the last id given was 899, and 901
    // is written.
    setValue (child (liveSet, "NextPointeeId"), juce::String (work.pointee + 1));
}
} // namespace vesk::zanjara::exporter

namespace vesk::zanjara::exporter
{
void noteLeftOut (Work& work)
{
    std::set<juce::String> named;
    for (const auto& s : work.strips)
        if (work.placedFields.count (s.uid) == 0 && named.insert (s.uid).second)
            work.result.notes.add (rig::shortName (s.product) + ": no track of the set could hold it, so it is left out");

    for (const auto* wires : { &work.audio, &work.midi })
        for (const auto& w : *wires)
        {
            // A side chain already has its note.
            if (work.placedWires.count (&w) > 0 || rig::parse (w.dst).kind == rig::End::sideChain)
                continue;
            work.result.notes.add ("GATE " + work.engine.describe (w.src, w.dst)
                                   + ": Live's tracks have no place for it, so it is left out");
        }
}
} // namespace vesk::zanjara::exporter
