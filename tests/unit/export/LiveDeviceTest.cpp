/*
 * Checks how one plugin of a rig becomes a Live AuPluginDevice element: which preset it carries,
 * when it is left out and which note is given. The Device tests load a rig with a single effect
 * field, put a state and its format on that field, call make, and read the preset back from the
 * hex text in the element. They share the notes array, which makeDevice writes to and the tests
 * read afterwards, so it must be empty before a run. The DeviceParts tests need no rig: they feed
 * component ids, state trailers and bytes straight to the helper functions.
 */
#include "ExportFixture.h"

using namespace vesk::test;

namespace
{
const juce::String U = "aaaaaaaaaa";

// loadFromHexString skips characters that aren't hex digits, so the line breaks in a Buffer text
// need no stripping first.
juce::MemoryBlock fromHex (const juce::String& text)
{
    juce::MemoryBlock out;
    out.loadFromHexString (text);
    return out;
}

// What JUCE's VST3 wrapper writes: the state, eight zero bytes, the private data, their count, the marker.
juce::MemoryBlock jucePrivate (const juce::MemoryBlock& state, int privateBytes)
{
    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize());
    out.writeInt64 (0);
    for (int i = 0; i < privateBytes; ++i)
        out.writeByte ('p');
    out.writeInt64 (privateBytes);   // little-endian
    // Fifteen bytes, without the literal's terminating zero, so that the marker is the very end of
    // the block.
    out.write ("JUCEPrivateData", 15);
    return out.getMemoryBlock();
}

// A trailer claiming the count p after `before` bytes.
juce::MemoryBlock trailer (int before, juce::int64 p)
{
    // The block is `before` + 8 + 15 bytes long, so 17 gives 40. No zero bytes and no private data
    // are written: the count is only a claim about the 's' bytes ahead of it.
    juce::MemoryOutputStream out;
    for (int i = 0; i < before; ++i)
        out.writeByte ('s');
    out.writeInt64 (p);
    out.write ("JUCEPrivateData", 15);
    return out.getMemoryBlock();
}

/** A JUCE VST3 host state holding the component state. */
juce::MemoryBlock vst3State (const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    // JUCE's own text form, not standard base64: the byte count in decimal, a dot, then the
    // encoded characters.
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    state.createNewChildElement ("IEditController")->addTextElement (juce::MemoryBlock ("ec", 2).toBase64Encoding());
    juce::MemoryBlock out;
    // copyXmlToBinary puts a marker and a length before the XML text, which is how plain bytes
    // such as "junk" can be told from a host state.
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

class Device : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        RigText r;
        r.field (U, "VESK NIMRA", rig::kEffect);
        // Must come before the first store call, which looks the field up in the engine.
        load (r);
        units.add ("VESK NIMRA", "aufx,Nimr,Qrnw", 2, 2);
    }

    void store (const juce::MemoryBlock& state, const juce::String& format)
    {
        // A ValueTree is a handle to shared data, so setting properties on this local one changes
        // the field in the engine. An empty block is stored as the text "0.", not as a missing
        // property.
        auto f = engine.field (U);
        f.setProperty (rig::state, state.toBase64Encoding(), nullptr);
        f.setProperty (rig::stateFormat, format, nullptr);
    }

    // Builds the strip by hand instead of deriving it from the rig, so a test reaches makeDevice
    // alone. The state still comes from the engine, found by the uid.
    std::unique_ptr<juce::XmlElement> make (bool on = true)
    {
        exporter::Strip s;
        s.uid = U;
        s.product = "VESK NIMRA";
        s.kind = rig::kEffect;
        s.on = on;
        // The context refers to the fixture's notes, which is why a test can read them after this
        // local context is gone.
        exporter::DeviceContext context { units, engine, notes, 48000.0 };
        return exporter::makeDevice (s, context);
    }

    /** The preset the device carries, read back. */
    static plist::Value preset (juce::XmlElement* device)
    {
        auto* buffer = exporter::path (device, "PluginDesc/AuPluginInfo/Preset/AuPreset/Buffer");
        plist::Value v;
        // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void. A
        // missing Buffer therefore fails the test and gives back a default value instead of
        // reading through null.
        EXPECT_NE (buffer, nullptr);
        if (buffer != nullptr)
            EXPECT_TRUE (plist::read (fromHex (buffer->getAllSubText()), v));
        return v;
    }

    // GoogleTest makes a new fixture for each test, so the array starts empty there; a test that
    // calls make repeatedly has to clear it itself.
    juce::StringArray notes;
};
} // namespace

// A state stored by the AudioUnit format is already a property list, so it is carried over key for
// key and no fresh unit is made to supply one.
TEST_F (Device, AnAudioUnitStateIsItsOwnPreset)
{
    auto own = plist::Value::dict();
    own.set ("jucePluginState", plist::Value::ofData (juce::MemoryBlock ("mine", 4)));
    own.set ("name", plist::Value::ofString ("kept"));
    store (plist::writeBinary (own), "AudioUnit");

    auto device = make();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString ("\n");
    EXPECT_EQ (units.freshMade, 0);
    EXPECT_TRUE (preset (device.get()) == own);
    // Carried as XML, not in the binary form it was stored in.
    auto* buffer = exporter::path (device.get(), "PluginDesc/AuPluginInfo/Preset/AuPreset/Buffer");
    EXPECT_TRUE (fromHex (buffer->getAllSubText()).toString().startsWith ("<?xml"));
}

TEST_F (Device, AVst3SoundGoesIntoAFreshPreset)
{
    // The stored component is 21 + 8 + 4 + 8 + 15 = 56 bytes with its private data. Only the first
    // 21 may end up under jucePluginState.
    const juce::MemoryBlock component ("component state bytes", 21);
    store (vst3State (jucePrivate (component, 4)), "VST3");

    auto device = make();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (notes.isEmpty()) << notes.joinIntoString ("\n");
    EXPECT_EQ (units.freshMade, 1);
    // The sample rate in the context has to reach the unit that is made for the fresh preset.
    EXPECT_EQ (units.lastRate, 48000.0);
    const auto p = preset (device.get());
    ASSERT_EQ (p.type, plist::Value::Type::dict);
    EXPECT_TRUE (*p.find ("jucePluginState") == plist::Value::ofData (component));
    EXPECT_EQ (p.find ("name")->text, "VESK NIMRA");   // the fresh unit's other keys pass through
}

// A missing preset and a missing sound end differently. If no preset can be had, there is no
// device and a note says so. If only the VST3 or other sound can't be moved, the device stays with
// the fresh preset and a note. An unreadable AudioUnit state doesn't fall back to a fresh unit.
TEST_F (Device, WhatBecomesOfEachKindOfState)
{
    const auto couldntRead = "NIMRA: its sound couldn't be read, left out";
    const auto notCarried = "NIMRA: its sound couldn't be carried over; it opens on its start sound";
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool device;
        juce::String note;
    };
    const std::vector<Case> cases {
        { "no state at all: the fresh preset", [] {}, true, {} },
        { "an AudioUnit format with no state", [this] { store ({}, "AudioUnit"); }, false, couldntRead },
        { "an AudioUnit state that is no property list", [this] { store (juce::MemoryBlock ("junk", 4), "AudioUnit"); }, false, couldntRead },
        { "a VST3 state that is no VST3 host state", [this] { store (juce::MemoryBlock ("junk", 4), "VST3"); }, true, notCarried },
        { "another format with a state", [this] { store (juce::MemoryBlock ("junk", 4), "HARDWARE"); }, true, notCarried },
        { "no AudioUnit installed", [this] { units.units.clear(); }, false, "NIMRA: no AU on this computer, left out" },
        { "the fresh unit can't be made", [this] { units.units["VESK NIMRA"].makes = false; }, false, couldntRead },
        { "the fresh unit's state is no dictionary",
          [this]
          {
              // The component state is set as a key of the fresh preset, and an array has no keys
              // to set, so even a good VST3 state can't be carried.
              units.units["VESK NIMRA"].fresh = plist::writeXml (plist::Value::array());
              store (vst3State (juce::MemoryBlock ("abc", 3)), "VST3");
          },
          false, couldntRead },
        { "the fresh unit's state is empty", [this] { units.units["VESK NIMRA"].fresh.reset(); }, false, couldntRead },
        { "a state text that isn't base64",
          [this] { engine.field (U).setProperty (rig::state, "999999999.abc", nullptr).setProperty (rig::stateFormat, "VST3", nullptr); },
          true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Undoes what the case before did to the field, the units and the notes. The last case
        // expects a device right after one that emptied the unit's fresh state, so it relies on
        // add replacing the entry.
        store ({}, {});
        units.add ("VESK NIMRA", "aufx,Nimr,Qrnw", 2, 2);
        notes.clear();
        c.arrange();
        auto device = make();
        EXPECT_EQ (device != nullptr, c.device);
        EXPECT_EQ (notes.joinIntoString ("|"), c.note);
    }
}

// Compares child tags as one joined string, so order counts as well as presence. The ids are still
// 0 here; they get real numbers when the device is put into a set.
TEST_F (Device, TheElementIsLiveFormat)
{
    // Replaces the unit from SetUp. An output count of -1 must be written as 0, while the 2 inputs
    // pass through.
    units.add ("VESK NIMRA", "aufx,Nimr,Qrnw", 2, -1);
    auto device = make (false);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTagName(), "AuPluginDevice");
    EXPECT_EQ (device->getStringAttribute ("Id"), "0");

    juce::StringArray tags;
    for (auto* c : device->getChildIterator())
        tags.add (c->getTagName());
    EXPECT_EQ (tags.joinIntoString (" "),
               "LomId LomIdView IsExpanded BreakoutIsExpanded On ModulationSourceCount ParametersListWrapper Pointee "
               "LastSelectedTimeableIndex LastSelectedClipEnvelopeIndex LastPresetRef LockedScripts IsFolded "
               "ShouldShowPresetName UserName Annotation SourceContext MpePitchBendUsesTuning ViewData PluginDesc "
               "MpeEnabled MpeSettings ParameterList AxisX AxisY");

    auto* info = exporter::path (device.get(), "PluginDesc/AuPluginInfo");
    tags.clear();
    for (auto* c : info->getChildIterator())
        tags.add (c->getTagName());
    EXPECT_EQ (tags.joinIntoString (" "),
               "WinPosX WinPosY NumAudioInputs NumAudioOutputs IsPlaceholderDevice ComponentType ComponentSubType "
               "ComponentManufacturer ComponentFlags Name Manufacturer Preset IsUnusable");
    auto* preset = exporter::path (info, "Preset/AuPreset");
    tags.clear();
    for (auto* c : preset->getChildIterator())
        tags.add (c->getTagName());
    EXPECT_EQ (tags.joinIntoString (" "),
               "OverwriteProtectionNumber MpeEnabled MpeSettings ParameterSettings IsOn PowerMacroControlIndex "
               "PowerMacroMappingRange IsFolded StoredAllParameters DeviceLomId DeviceViewLomId IsOnLomId "
               "ParametersListWrapperLomId Buffer PresetRef Name Manufacturer SubType Type");

    // The strip's off state has to show in two places, on the device and in its preset.
    EXPECT_EQ (valueAt (device.get(), "On/Manual"), "false");
    EXPECT_EQ (valueAt (preset, "IsOn"), "false");
    EXPECT_EQ (exporter::path (device.get(), "ParametersListWrapper")->getStringAttribute ("LomId"), "0");
    EXPECT_EQ (exporter::path (device.get(), "UserName")->getNumAttributes(), 1);
    EXPECT_EQ (exporter::path (device.get(), "LastPresetRef/Value")->getNumAttributes(), 0);
    EXPECT_EQ (valueAt (info, "NumAudioInputs"), "2");
    EXPECT_EQ (valueAt (info, "NumAudioOutputs"), "0");
    // Four characters packed into one integer, first character highest, and written in decimal:
    // 'a' 'u' 'f' 'x' is 0x61756678, so the text is "1635083896".
    EXPECT_EQ (valueAt (info, "ComponentType"), juce::String (0x61756678));   // "aufx"
    EXPECT_EQ (valueAt (info, "ComponentSubType"), juce::String (0x4e696d72));   // "Nimr"
    EXPECT_EQ (valueAt (info, "ComponentManufacturer"), juce::String (0x51726e77));   // "Qrnw"
    EXPECT_EQ (valueAt (info, "Name"), "VESK NIMRA");
    EXPECT_EQ (valueAt (info, "Manufacturer"), "Quarnwick");
    EXPECT_EQ (valueAt (preset, "Name"), "VESK HOST");
    // In the preset the maker is the packed code, whereas the plugin info above has it as a
    // readable name.
    EXPECT_EQ (valueAt (preset, "Manufacturer"), juce::String (0x51726e77));
    EXPECT_EQ (valueAt (preset, "OverwriteProtectionNumber"), "3076");
    EXPECT_EQ (valueAt (device.get(), "ViewData"), "{}");
}

// The codes are the three comma-separated parts after any path. Without all three, everything is
// 0; a part that isn't four characters long is 0 on its own. Characters are counted, not UTF-8
// bytes: four times U+00FF is eight bytes but still packs to 0xFFFFFFFF, which is -1 as an int.
TEST (DeviceParts, ComponentCodes)
{
    struct Case
    {
        const char* id;
        int type, subtype, maker;
    };
    const std::vector<Case> cases {
        { "AudioUnit:Synths/aumu,Nimr,Qrnw", 1635085685, 0x4e696d72, 0x51726e77 },
        { "aumu,Nimr,Qrnw", 1635085685, 0x4e696d72, 0x51726e77 },
        { "AudioUnit:Synths/aumu,Nimr", 0, 0, 0 },
        { "AudioUnit:Synths/aumu,Nimra,Qrnw", 1635085685, 0, 0x51726e77 },
        { "AudioUnit:Effects/\xc3\xbf\xc3\xbf\xc3\xbf\xc3\xbf,Nimr,Qrnw", -1, 0x4e696d72, 0x51726e77 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto codes = exporter::componentCodes (juce::String (juce::CharPointer_UTF8 (c.id)));
        EXPECT_EQ (codes.type, c.type);
        EXPECT_EQ (codes.subtype, c.subtype);
        EXPECT_EQ (codes.maker, c.maker);
    }
}

// A cut leaves size - count - 31 bytes, 31 being the zeros, the count and the marker. It is made
// only if the eight zero bytes fit before the private data and some state remains: for a block of
// 31 with count 0 nothing would remain, so it stays whole.
TEST (DeviceParts, PrivateDataTrailer)
{
    const auto sizeOf = [] (const juce::MemoryBlock& state) { return (int) exporter::withoutPrivateData (state).getSize(); };

    ASSERT_EQ (trailer (17, 1).getSize(), 40u);
    EXPECT_EQ (sizeOf (trailer (17, 1)), 8);     // 40 - 1 - 31
    EXPECT_EQ (sizeOf (trailer (17, 10)), 40);   // 40 - 10 - 23 = 7: left whole
    EXPECT_EQ (sizeOf (trailer (17, -5)), 40);   // a negative count: left whole
    // Adding 31 to this count would overflow a 64-bit integer, so the bounds check has to hold
    // without such a sum.
    EXPECT_EQ (sizeOf (trailer (17, std::numeric_limits<juce::int64>::max())), 40);
    EXPECT_EQ (sizeOf (trailer (16, 0)), 8);
    EXPECT_EQ (sizeOf (trailer (8, 0)), 31);     // too short to hold a trailer
    EXPECT_EQ (sizeOf (juce::MemoryBlock (50)), 50);

    const juce::MemoryBlock state ("the product's own state", 23);
    // 23 + 8 + 30 + 8 + 15 = 84 bytes, and 84 - 30 - 31 gives back the 23.
    EXPECT_EQ (exporter::withoutPrivateData (jucePrivate (state, 30)), state);
    EXPECT_EQ (exporter::withoutPrivateData (jucePrivate (state, 0)), state);
}

// 81 bytes make 162 digits: two full lines of 80 and one of 2. 0x0f shows that a leading zero is
// kept, and 0xab that a byte which is negative as a signed char still gives two digits.
TEST (DeviceParts, HexLinesOfEightyDigits)
{
    juce::MemoryBlock preset (81);
    for (int i = 0; i < 81; ++i)
        preset[(size_t) i] = (char) (i == 80 ? 0xab : 0x0f);
    const auto text = exporter::hexLines (preset);
    const auto line = juce::String::repeatedString ("0F", 40);
    EXPECT_EQ (text, "\n" + line + "\n" + line + "\nAB\n");
}
