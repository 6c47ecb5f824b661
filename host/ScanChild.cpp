#include "host/ScanChild.h"
#include "engine/XmlRead.h"
#include <iostream>

#if JUCE_LINUX || JUCE_MAC
 #include <sys/resource.h>
#endif

namespace vesk::zanjara
{
namespace
{
// The child's report: one PLUGIN element per type found. It is written only once the
// plug-in has been described, so a child that dies while loading leaves no report.
constexpr const char* kReport = "VESKSCAN";
// A report describes one plug-in file (a shell may hold many products): never near this.
constexpr juce::int64 kMostReportBytes = 64 * 1024 * 1024;

class ChildScanner : public juce::KnownPluginList::CustomScanner
{
public:
    ChildScanner (juce::File exe, int timeout) : executable (std::move (exe)), timeoutMs (juce::jmax (100, timeout)) {}

    bool findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                             const juce::String& fileOrIdentifier) override
    {
        // A missing child is no verdict on the plug-in: it must not end up on the blacklist.
        if (! executable.existsAsFile())
            return describeHere (format, result, fileOrIdentifier);

        juce::TemporaryFile report (".xml");
        juce::ChildProcess child;

        if (! child.start (juce::StringArray { executable.getFullPathName(), kScanOne, format.getName(),
                                               fileOrIdentifier, report.getFile().getFullPathName() },
                           0))
            return describeHere (format, result, fileOrIdentifier);

        if (! child.waitForProcessToFinish (timeoutMs))
        {
            child.kill();
            child.waitForProcessToFinish (2000);  // reaps it
            return false;
        }

        // ChildProcess reads a death by signal as exit code 0, so the report is the only proof.
        const auto xml = rig::readXmlFile (report.getFile(), kMostReportBytes);

        if (xml == nullptr || ! xml->hasTagName (kReport))
            return false;

        for (auto* e : xml->getChildIterator())
        {
            juce::PluginDescription d;

            if (d.loadFromXml (*e))
                result.add (new juce::PluginDescription (d));
        }

        return true;
    }

private:
    static bool describeHere (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                              const juce::String& fileOrIdentifier)
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    juce::File executable;
    int timeoutMs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChildScanner)
};
} // namespace

void addProductFormats (juce::AudioPluginFormatManager& formats)
{
   #if JUCE_PLUGINHOST_AU && (JUCE_MAC || JUCE_IOS)
    formats.addFormat (new juce::AudioUnitPluginFormat());
   #endif
   #if JUCE_PLUGINHOST_VST3
    formats.addFormat (new juce::VST3PluginFormat());
   #endif
}

std::unique_ptr<juce::KnownPluginList::CustomScanner> makeChildScanner (const juce::File& executable, int timeoutMs)
{
    return std::make_unique<ChildScanner> (executable, timeoutMs);
}

int runScanChild (int argc, const char* const* argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: vesk-host " << kScanOne << " <format> <file or identifier> <out file>" << std::endl;
        return 1;
    }

   #if JUCE_LINUX || JUCE_MAC
    // A plug-in that crashes here is expected: no core file left behind for it.
    const rlimit noCore { 0, 0 };
    setrlimit (RLIMIT_CORE, &noCore);
   #endif

    // Plug-ins expect a message thread: this one.
    const juce::ScopedJuceInitialiser_GUI juceRunning;

    const auto formatName = juce::String::fromUTF8 (argv[2]);
    const auto fileOrIdentifier = juce::String::fromUTF8 (argv[3]);
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[4]));

    juce::AudioPluginFormatManager formats;
    addProductFormats (formats);

    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
        if (format->getName() == formatName)
            format->findAllTypesForFile (found, fileOrIdentifier);

    juce::XmlElement report (kReport);

    for (auto* d : found)
        report.addChildElement (d->createXml().release());

    return report.writeTo (out) ? 0 : 1;
}
} // namespace vesk::zanjara
