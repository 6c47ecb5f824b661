/*
 * Finds the installed plug-ins of one maker, keeps their descriptions in a cache file and creates
 * instances of them. Two lists are at work: knownList holds the described types in each format,
 * and productList, which rebuildList derives from it, holds one entry per name. find looks a
 * product up, and make turns the result into an instance through its identifier. A change to
 * knownList must be followed by rebuildList, or the two disagree; scan does this itself.
 */
#include "host/ZanjaraCatalog.h"
#include "engine/Rig.h"
#include "engine/SafeFile.h"
#include "engine/XmlRead.h"
#include "host/ScanChild.h"
#include <map>
#include <string>

namespace vesk::zanjara
{
namespace
{
const juce::String kAudioUnit ("AudioUnit");
const juce::String kVst3 ("VST3");
const juce::String kInstrument ("INSTRUMENT");
const juce::String kEffect ("EFFECT");
const juce::String kMidiTool ("MIDI");

// Far more than the descriptions of every plug-in a computer holds.
constexpr juce::int64 kMostCacheBytes = 256 * 1024 * 1024;

juce::File cacheFile()
{
    return Catalog::settingsFolder().getChildFile ("plugins.xml");
}
} // namespace

Catalog::Catalog() : Catalog (ScanChild {})
{
}

// The order matters: stillInstalled and scan need the formats, and the child scanner must be in
// place before a scan, or plug-ins would be loaded in this process.
Catalog::Catalog (ScanChild scanChild)
{
    addProductFormats (formatManager);

    auto child = scanChild.executable == juce::File() ? defaultScanExecutable() : scanChild.executable;
    knownList.setCustomScanner (makeChildScanner (child, scanChild.timeoutMs));

    // A cache that cannot be read leaves the list empty: the owner then scans again.
    if (auto xml = rig::readXmlFile (cacheFile(), kMostCacheBytes))
        knownList.recreateFromXml (*xml);

    bool gone = false;

    // One missing plug-in, or one whose format is not hosted here, is enough to scan everything
    // again. An empty list has nothing missing, so it starts no scan and gives no products.
    for (const auto& type : knownList.getTypes())
    {
        if (! stillInstalled (type))
        {
            gone = true;
            break;
        }
    }

    if (gone)
        scan (true);
    else
        rebuildList();
}

Catalog::~Catalog() = default;

std::vector<ProductInfo> Catalog::products() const
{
    return productList;
}

juce::File Catalog::settingsFolder()
{
    return rig::programFolder (juce::File::userApplicationDataDirectory);
}

juce::File Catalog::defaultScanExecutable()
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    if (self.getFileName() == "vesk-host")
        return self;

    // Never the running program when it is not vesk-host: a test binary handed the scan
    // arguments would run its own tests, and scan again.
    for (auto folder : { self.getParentDirectory(), self.getParentDirectory().getParentDirectory() })
    {
        const auto candidate = folder.getChildFile ("vesk-host");

        if (candidate.existsAsFile())
            return candidate;
    }

    // With an empty file the scanner describes plug-ins in this process.
    return {};
}

juce::AudioPluginFormat* Catalog::formatNamed (const juce::String& name) const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

bool Catalog::stillInstalled (const juce::PluginDescription& type) const
{
    auto* format = formatNamed (type.pluginFormatName);
    return format != nullptr && format->doesPluginStillExist (type);
}

void Catalog::writeCache() const
{
    settingsFolder().createDirectory();

    if (auto xml = knownList.createXml())
        writeReplacingStream (cacheFile(), [&xml] (juce::OutputStream& out) { xml->writeTo (out); });
}

void Catalog::scan (bool force)
{
    // Clearing drops the known types but not the blacklist, so a plug-in that crashed its child is
    // not tried again.
    if (force)
        knownList.clear();

    for (auto* format : formatManager.getFormats())
    {
        const auto formatName = format->getName();

        if (formatName != kVst3 && formatName != kAudioUnit)
            continue;

        // The last argument leaves out plug-ins that need asynchronous creation, as make creates
        // them synchronously.
        const auto found = format->searchPathsForPlugins (format->getDefaultLocationsToSearch(), true, false);

        for (const auto& id : found)
        {
            // Tested before anything is loaded, so the scan does not start other makers' plug-ins.
            // An Audio Unit is listed by an identifier with comma-separated codes, a VST3 by a
            // path whose file name can be tested.
            const bool ours = formatName == kAudioUnit
                                  ? id.contains (",Qrnw")
                                  : juce::File::createFileWithoutCheckingPath (id).getFileName().startsWith ("VESK");

            if (! ours || knownList.getTypeForFile (id) != nullptr)
                continue;

            juce::OwnedArray<juce::PluginDescription> typesFound;
            knownList.scanAndAddFile (id, true, typesFound, *format);

            // Written after every plug-in: whatever happens later in the scan, the next start
            // knows this one (or its place on the blacklist).
            writeCache();
        }
    }

    knownList.scanFinished();
    writeCache();
    rebuildList();
}

void Catalog::rebuildList()
{
    const auto types = knownList.getTypes();

    // std::string compares bytes: the code-point order of UTF-8, case first.
    std::map<std::string, juce::PluginDescription> byName;

    for (const auto& type : types)
    {
        if (! type.manufacturerName.containsIgnoreCase ("Quarnwick") || ! type.name.startsWith ("VESK"))
            continue;

        const auto key = type.name.toStdString();
        // An Audio Unit replaces another format of the same name whichever comes first; otherwise
        // the first one found stays.
        const auto it = byName.find (key);

        if (it == byName.end())
            byName.emplace (key, type);
        else if (it->second.pluginFormatName != kAudioUnit && type.pluginFormatName == kAudioUnit)
            it->second = type;
    }

    // Hides the "2" entry from productList only when the unnumbered product is present. knownList
    // keeps it, so find still reaches it when given its format.
    if (byName.count ("VESK") > 0)
        byName.erase ("VESK 2");

    productList.clear();

    for (const auto& [key, desc] : byName)
    {
        auto info = infoFor (desc);

        // Kind and channels come from an Audio Unit of the same name, while format and identifier
        // stay, so make still opens the format listed.
        if (desc.pluginFormatName != kAudioUnit)
        {
            for (const auto& type : types)
            {
                if (type.name != desc.name || type.pluginFormatName != kAudioUnit)
                    continue;

                const auto au = infoFor (type);
                info.kind = au.kind;
                info.takesMidi = au.takesMidi;
                info.midiTool = au.midiTool;
                info.ins = au.ins;
                info.outs = au.kind == kMidiTool ? 0 : au.outs;
            }
        }

        productList.push_back (info);
    }
}

ProductInfo Catalog::infoFor (const juce::PluginDescription& d)
{
    ProductInfo info;
    info.name = d.name;
    info.format = d.pluginFormatName;
    info.identifier = d.createIdentifierString();
    info.ins = d.numInputChannels;
    info.outs = d.numOutputChannels;

    const auto& c = d.category;

    // The first match wins, which settles mixed categories: "Fx|Instrument" is an effect,
    // "Instrument|Generator" a MIDI tool. Without a known category or the instrument flag the
    // channels decide: no outputs means a MIDI tool, 2 in and 2 out an effect, 0 in and 2 out an
    // instrument.
    if (c.startsWith ("Fx") || c == "Effect")
        info.kind = kEffect;
    else if (c == "MidiEffects" || c.contains ("Generator"))
        info.kind = kMidiTool;
    else if (d.isInstrument || c.contains ("Instrument") || c == "Synth")
        info.kind = kInstrument;
    else if (info.outs == 0)
        info.kind = kMidiTool;
    else if (info.ins > 0)
        info.kind = kEffect;
    else
        info.kind = kInstrument;

    // Stereo is assumed where the description gives no channels for a kind that needs them; a MIDI
    // tool keeps its 0.
    if (info.outs == 0 && info.kind != kMidiTool)
        info.outs = 2;

    if (info.ins == 0 && info.kind == kEffect)
        info.ins = 2;

    info.takesMidi = info.kind != kEffect;
    info.midiTool = info.kind == kMidiTool;
    return info;
}

bool Catalog::description (const juce::String& name, const juce::String& format, juce::PluginDescription& out) const
{
    for (const auto& type : knownList.getTypes())
    {
        // A listed type may have been removed since the scan, so it counts only while its format
        // still finds it. On failure out stays untouched.
        if (type.name == name && type.pluginFormatName == format && stillInstalled (type))
        {
            out = type;
            return true;
        }
    }

    return false;
}

bool Catalog::find (const juce::String& name, const juce::String& format, ProductInfo& out) const
{
    juce::PluginDescription desc;

    // A named format is looked up in knownList, so it can be one that productList passed over. The
    // product's entry then overrides kind and channels, which makes a product look alike in either
    // format.
    if (format.isNotEmpty() && description (name, format, desc))
    {
        out = infoFor (desc);

        for (const auto& p : productList)
        {
            if (p.name == name)
            {
                out.kind = p.kind;
                out.takesMidi = p.takesMidi;
                out.midiTool = p.midiTool;
                out.ins = p.ins;
                out.outs = p.outs;
                break;
            }
        }

        return true;
    }

    // Reached without a format or when that format is not installed. An entry of the same name
    // then stands in: asked for "VST3" with only the Audio Unit listed, find returns the Audio
    // Unit. The disk is not consulted here; make deals with a plug-in that has gone.
    const ProductInfo* byName = nullptr;

    for (const auto& p : productList)
    {
        if (p.name != name)
            continue;

        if (p.format == format)
        {
            out = p;
            return true;
        }

        if (byName == nullptr)
            byName = &p;
    }

    if (byName == nullptr)
        return false;

    out = *byName;
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> Catalog::make (const ProductInfo& info, double sampleRate,
                                                          int blockSize, juce::String& error)
{
    const auto types = knownList.getTypes();
    const juce::PluginDescription* type = nullptr;

    for (const auto& t : types)
    {
        if (t.createIdentifierString() == info.identifier)
        {
            type = &t;
            break;
        }
    }

    if (type == nullptr)
    {
        error = "NOT ON THIS COMPUTER";
        return nullptr;
    }

    if (auto instance = formatManager.createPluginInstance (*type, sampleRate, blockSize, error))
        return instance;

    // Still installed means that loading itself failed, so a scan would not help; error already
    // holds the reason.
    if (stillInstalled (*type))
        return nullptr;

    // The plug-in has gone: one forced scan, then the same name from what remains. The info
    // may be an element of productList, which the scan replaces.
    const auto name = info.name;
    scan (true);

    const auto rescanned = knownList.getTypes();

    // Matches by name, since the old identifier may have gone with the plug-in and the entry may
    // now be another format.
    for (const auto& p : productList)
    {
        if (p.name != name)
            continue;

        for (const auto& t : rescanned)
        {
            if (t.createIdentifierString() == p.identifier)
            {
                juce::String ignored;
                auto instance = formatManager.createPluginInstance (t, sampleRate, blockSize, ignored);

                if (instance == nullptr)
                    error = ignored;

                return instance;
            }
        }
    }

    return nullptr;
}
} // namespace vesk::zanjara
