#pragma once

// What the property-list readers and writers share; not for use outside them.
#include "Plist.h"
#include <map>

namespace vesk::zanjara::plist::detail
{
// Later keys replace earlier ones without a search per key: a hostile list may hold many.
struct DictFill
{
    explicit DictFill (Value& d) : dict (d) {}

    void add (const juce::String& key, Value v)
    {
        const auto [it, fresh] = at.emplace (key, dict.entries.size());
        if (fresh)
            dict.entries.emplace_back (key, std::move (v));
        else
            dict.entries[it->second].second = std::move (v);
    }

    Value& dict;
    std::map<juce::String, size_t> at;
};

// Text from a plug-in's bytes: only well-formed UTF-8 is turned into a string, since JUCE's
// decoder reads past the end of a sequence that the bytes cut short.
bool utf8Text (const char* data, size_t size, juce::String& out);

bool readXml (const char* data, size_t size, Value& out);
bool readBinary (const juce::uint8* data, size_t size, Value& out);
} // namespace vesk::zanjara::plist::detail
