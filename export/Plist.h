#pragma once

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

// Property lists as AudioUnit presets carry them: read in the XML or the binary form, written
// as XML the way CoreFoundation writes it (or as binary). Written here by hand, since the
// export must work where CoreFoundation is absent.
namespace vesk::zanjara::plist
{
struct Value
{
    enum class Type { string, data, integer, real, boolean, date, array, dict, uid };

    Type type = Type::string;
    juce::String text;                                      // string
    juce::MemoryBlock bytes;                                // data
    juce::int64 integer = 0;                                // integer, uid
    double number = 0.0;                                    // real; date: seconds since 2001-01-01 UTC
    bool flag = false;                                      // boolean
    std::vector<Value> items;                               // array
    std::vector<std::pair<juce::String, Value>> entries;    // dict, in the order read or set

    static Value ofString (const juce::String&);
    static Value ofData (const juce::MemoryBlock&);
    static Value ofInteger (juce::int64);
    static Value ofReal (double);
    static Value ofBool (bool);
    static Value ofDate (double secondsSince2001);
    static Value ofUid (juce::int64);
    static Value array();
    static Value dict();

    /** A dictionary's value for the key, or null. */
    const Value* find (const juce::String& key) const;

    /** Sets a dictionary's key, replacing the value it had. */
    void set (const juce::String& key, Value value);

    bool operator== (const Value&) const;
    bool operator!= (const Value& other) const { return ! (*this == other); }
};

/** Deepest nesting of containers read; deeper lists are refused (they come from plug-ins). */
inline constexpr int kMaxDepth = 64;

/** Most values one read produces: a binary list can refer to one array many times over. */
inline constexpr int kMaxValues = 1 << 20;

/** Reads a property list in either form. False, with `out` untouched, when the bytes are none. */
bool read (const void* data, size_t size, Value& out);
bool read (const juce::MemoryBlock& bytes, Value& out);

/** The XML form: CoreFoundation's layout (version 1.0, tabs, dictionary keys sorted). */
juce::MemoryBlock writeXml (const Value&);

/** The binary form ("bplist00"). */
juce::MemoryBlock writeBinary (const Value&);

/** The same property list as XML bytes; empty for empty bytes or bytes that are no property list. */
juce::MemoryBlock toXml (const juce::MemoryBlock& bytes);
} // namespace vesk::zanjara::plist
