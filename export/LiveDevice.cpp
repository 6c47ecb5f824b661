/*
 * Turns one strip into the AuPluginDevice element for a Live track. makeDevice looks the product
 * up among the AudioUnits, has presetFor choose the preset bytes from the state the engine holds,
 * and writes those bytes as hexadecimal into a fixed tree of elements. A VST3 state takes a longer
 * way: vst3ComponentState unwraps it, withoutPrivateData trims it, and the rest goes into a fresh
 * AudioUnit preset. Ids are written as "0", and the pointees among them get real numbers when the
 * caller runs renumber. A product that can't be placed ends as a note in the context and a null
 * element.
 */
#include "ExportWork.h"
#include "engine/XmlRead.h"
#include "Plist.h"
#include <cstring>
#include <limits>

namespace vesk::zanjara::exporter
{
namespace
{
juce::XmlElement* add (juce::XmlElement* parent, const char* tag) { return parent->createNewChildElement (tag); }

juce::XmlElement* add (juce::XmlElement* parent, const char* tag, const char* attribute, const juce::String& value)
{
    auto* e = add (parent, tag);
    e->setAttribute (attribute, value);
    return e;
}

juce::XmlElement* value (juce::XmlElement* parent, const char* tag, const juce::String& v) { return add (parent, tag, "Value", v); }

void minMax (juce::XmlElement* parent, const char* tag)
{
    auto* e = add (parent, tag);
    value (e, "Min", "64");
    value (e, "Max", "127");
}

void mpeSettings (juce::XmlElement* parent)
{
    auto* e = add (parent, "MpeSettings");
    value (e, "ZoneType", "0");
    value (e, "FirstNoteChannel", "1");
    value (e, "LastNoteChannel", "15");
}

// Packs four characters with the first in the highest byte: "aufx" becomes 0x61756678, or
// 1635083896. A token of another length gives 0.
int code (const juce::String& token)
{
    if (token.length() != 4)
        return 0;
    juce::uint32 c = 0;
    for (int i = 0; i < 4; ++i)
        c = (c << 8) | ((juce::uint32) token[i] & 0xffu);
    return (int) c;
}

/** What the preset carries: the AudioUnit's own stored list, or a fresh one with the VST3 sound in it. */
juce::MemoryBlock presetFor (const Strip& strip, const juce::PluginDescription& unit, DeviceContext& context)
{
    const auto f = context.engine.field (strip.uid);
    // Stays empty when the engine has no such field, and the unit then opens on its start sound
    // without a note.
    juce::MemoryBlock stored;
    // A state text that is not JUCE's base64 form reads as no state at all.
    if (f.isValid())
        rig::decodeState (f[rig::state].toString(), stored);
    const auto format = f.isValid() ? f[rig::stateFormat].toString() : juce::String();

    // An AudioUnit state is already a preset, so it needs no fresh one to sit in, just its XML
    // form.
    if (format == "AudioUnit")
        return plist::toXml (stored);

    juce::MemoryBlock fresh;
    if (! context.units.freshState (unit, context.sampleRate, fresh))
        return {};

    const auto component = format == "VST3" ? vst3ComponentState (stored) : juce::MemoryBlock();
    if (! component.isEmpty())
    {
        plist::Value preset;
        // The VST3 sound needs a dictionary to sit in. Without one the result is empty, and
        // makeDevice leaves the device out rather than open it with another sound.
        if (fresh.isEmpty() || ! plist::read (fresh, preset) || preset.type != plist::Value::Type::dict)
            return {};
        preset.set ("jucePluginState", plist::Value::ofData (component));
        return plist::writeXml (preset);
    }

    // Reached with stored bytes when the format is neither of the two, or when the VST3 state
    // couldn't be unwrapped.
    if (! stored.isEmpty())
        context.notes.add (rig::shortName (strip.product) + ": its sound couldn't be carried over; it opens on its start sound");
    return plist::toXml (fresh);
}
} // namespace

ComponentCodes componentCodes (const juce::String& fileOrIdentifier)
{
    // "AudioUnit:Effects/aufx,abcd,Efgh" gives the type "aufx", the subtype "abcd" and the maker
    // "Efgh". Fewer than three parts give three zeros.
    const auto last = fileOrIdentifier.fromLastOccurrenceOf ("/", false, false);
    const auto tokens = juce::StringArray::fromTokens (last, ",", {});
    if (tokens.size() < 3)
        return {};
    return { code (tokens[0]), code (tokens[1]), code (tokens[2]) };
}

juce::String hexLines (const juce::MemoryBlock& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        // 41 bytes give a line feed, 80 digits, a line feed, 2 digits and the closing line feed:
        // 85 characters. No bytes give just the closing one.
        if (i % 40 == 0)
            out.writeByte ('\n');
        const auto b = (juce::uint8) bytes[i];
        out.writeByte (digits[b >> 4]);
        out.writeByte (digits[b & 0x0f]);
    }
    out.writeByte ('\n');
    return out.toString();
}

juce::MemoryBlock withoutPrivateData (const juce::MemoryBlock& state)
{
    const auto n = (juce::int64) state.getSize();
    const auto* bytes = static_cast<const char*> (state.getData());
    // The size test comes first so that the reads at n - 15 and n - 23 stay inside the block.
    if (n < 32 || std::memcmp (bytes + n - 15, "JUCEPrivateData", 15) != 0)
        return state;
    // Before the 15-byte marker stands an 8-byte count p, before that p bytes of private data, and
    // before those 8 more bytes: p + 31 in all. With n = 200 and p = 20 the first 149 bytes are
    // kept.
    const auto p = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + n - 23);
    // A negative count would "cut" past the end: such a trailer is not JUCE's, so the state stays whole.
    if (p < 0 || n - p - 23 < 9)
        return state;
    return juce::MemoryBlock (bytes, (size_t) (n - p - 31));
}

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& stored)
{
    // JUCE's XML-in-a-block: a magic number, the text's length, the text. Parsed only when
    // plain (the bytes come from a plug-in and a rig file).
    constexpr juce::uint32 magic = 0x21324356;
    const auto size = stored.getSize();
    if (size <= 8 || juce::ByteOrder::littleEndianInt (stored.getData()) != magic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (stored.getData()) + 4);
    if (length <= 0)
        return {};
    // The stated length can exceed what is there: a block of 100 bytes that claims 500 is read for
    // 92.
    const auto xml = rig::readXml (static_cast<const char*> (stored.getData()) + 8, juce::jmin (size - 8, (size_t) length));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("VST3PluginState"))
        return {};
    auto* component = child (xml.get(), "IComponent");
    if (component == nullptr)
        return {};
    juce::MemoryBlock state;
    if (! rig::decodeState (component->getAllSubText().trim(), state))
        return {};
    return withoutPrivateData (state);
}

std::unique_ptr<juce::XmlElement> makeDevice (const Strip& strip, DeviceContext& context)
{
    const auto shortName = rig::shortName (strip.product);
    juce::PluginDescription unit;
    if (! context.units.find (strip.product, unit))
    {
        context.notes.add (shortName + ": no AU on this computer, left out");
        return nullptr;
    }

    // Settled before the tree is begun, so a failed preset gives null and not a half-filled
    // device.
    const auto preset = presetFor (strip, unit, context);
    const auto codes = componentCodes (unit.fileOrIdentifier);
    if (preset.isEmpty())
    {
        context.notes.add (shortName + ": its sound couldn't be read, left out");
        return nullptr;
    }

    // One text serves both the device's On/Manual and the preset's IsOn, so the two agree.
    const juce::String on = strip.on ? "true" : "false";
    auto device = std::make_unique<juce::XmlElement> ("AuPluginDevice");
    auto* d = device.get();
    d->setAttribute ("Id", "0");
    value (d, "LomId", "0");
    value (d, "LomIdView", "0");
    value (d, "IsExpanded", "true");
    value (d, "BreakoutIsExpanded", "false");
    {
        auto* e = add (d, "On");
        value (e, "LomId", "0");
        value (e, "Manual", on);
        // isPointee matches this element and the Pointee below, so renumber replaces their "0"
        // with ids of their own.
        value (add (e, "AutomationTarget", "Id", "0"), "LockEnvelope", "0");
        minMax (e, "MidiCCOnOffThresholds");
    }
    value (d, "ModulationSourceCount", "0");
    add (d, "ParametersListWrapper", "LomId", "0");
    add (d, "Pointee", "Id", "0");
    value (d, "LastSelectedTimeableIndex", "0");
    value (d, "LastSelectedClipEnvelopeIndex", "0");
    add (add (d, "LastPresetRef"), "Value");
    add (d, "LockedScripts");
    value (d, "IsFolded", "false");
    value (d, "ShouldShowPresetName", "false");
    value (d, "UserName", "");
    value (d, "Annotation", "");
    add (add (d, "SourceContext"), "Value");
    value (d, "MpePitchBendUsesTuning", "true");
    value (d, "ViewData", "{}");
    {
        auto* info = add (add (d, "PluginDesc"), "AuPluginInfo", "Id", "0");
        value (info, "WinPosX", "60");
        value (info, "WinPosY", "80");
        value (info, "NumAudioInputs", juce::String (unit.numInputChannels));
        value (info, "NumAudioOutputs", juce::String (juce::jmax (0, unit.numOutputChannels)));
        value (info, "IsPlaceholderDevice", "false");
        // The codes are written as decimal numbers, "aufx" as 1635083896, here and again inside
        // the preset.
        value (info, "ComponentType", juce::String (codes.type));
        value (info, "ComponentSubType", juce::String (codes.subtype));
        value (info, "ComponentManufacturer", juce::String (codes.maker));
        value (info, "ComponentFlags", "0");
        value (info, "Name", unit.name);
        value (info, "Manufacturer", unit.manufacturerName);

        auto* p = add (add (info, "Preset"), "AuPreset", "Id", "0");
        value (p, "OverwriteProtectionNumber", "3076");
        value (p, "MpeEnabled", "0");
        mpeSettings (p);
        add (p, "ParameterSettings");
        value (p, "IsOn", on);
        value (p, "PowerMacroControlIndex", "-1");
        minMax (p, "PowerMacroMappingRange");
        value (p, "IsFolded", "false");
        value (p, "StoredAllParameters", "true");
        value (p, "DeviceLomId", "0");
        value (p, "DeviceViewLomId", "0");
        value (p, "IsOnLomId", "0");
        value (p, "ParametersListWrapperLomId", "0");
        add (p, "Buffer")->addTextElement (hexLines (preset));
        add (p, "PresetRef");
        value (p, "Name", "VESK HOST");
        value (p, "Manufacturer", juce::String (codes.maker));
        value (p, "SubType", juce::String (codes.subtype));
        value (p, "Type", juce::String (codes.type));
        value (info, "IsUnusable", "false");
    }
    value (d, "MpeEnabled", "false");
    mpeSettings (d);
    add (d, "ParameterList");
    value (d, "AxisX", "0");
    value (d, "AxisY", "0");
    return device;
}
} // namespace vesk::zanjara::exporter
