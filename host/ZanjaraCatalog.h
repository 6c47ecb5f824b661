#pragma once

#include "engine/Maker.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>
#include <vector>

namespace vesk::zanjara
{
/** The installed VESK products: found in the plug-in folders, cached in "plugins.xml",
    reduced to one product per name, and made into instances. */
class Catalog : public Maker
{
public:
    /** How a plug-in that is not yet known gets described: in a child process of the
        program's own executable, so that one which crashes or hangs while it loads costs a
        blacklist entry, never the program. */
    struct ScanChild
    {
        juce::File executable;  // vesk-host; empty: found beside the running program
        int timeoutMs = 20000;  // a child still running after this is killed and its plug-in blacklisted
    };

    Catalog();
    explicit Catalog (ScanChild scanChild);
    ~Catalog() override;

    std::vector<ProductInfo> products() const override;
    std::unique_ptr<juce::AudioPluginInstance> make (const ProductInfo& info, double sampleRate,
                                                     int blockSize, juce::String& error) override;
    bool find (const juce::String& name, const juce::String& format, ProductInfo& out) const override;

    bool description (const juce::String& name, const juce::String& format, juce::PluginDescription& out) const;
    void scan (bool force);
    void rebuildList();

    static ProductInfo infoFor (const juce::PluginDescription& description);
    static juce::File settingsFolder();

    /** The vesk-host that scans for a program that is not vesk-host itself (tests, tools):
        beside it or one folder up; empty when there is none, and the scan then loads in-process. */
    static juce::File defaultScanExecutable();

private:
    juce::AudioPluginFormatManager formatManager;
    juce::KnownPluginList knownList;
    std::vector<ProductInfo> productList;

    juce::AudioPluginFormat* formatNamed (const juce::String& name) const;
    bool stillInstalled (const juce::PluginDescription& type) const;
    void writeCache() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Catalog)
};
} // namespace vesk::zanjara
