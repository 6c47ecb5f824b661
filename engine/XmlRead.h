#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace vesk::zanjara::rig
{
/** Outside XML (a rig file, the product cache, a product's state) read into JUCE's element tree
    in time linear in its length, without recursion: JUCE's own parser recurses per nesting level,
    expands DTD entities and copies a string once per entity in it. A DOCTYPE without declarations
    and CDATA text are read (a DTD that declares anything is refused: nothing declared is ever
    expanded, an unknown entity stays as its text); text that is not valid UTF-8 and
    character references to surrogates come in as U+FFFD, so whatever the writer then writes reads
    back. Nothing (and `error` set) when the text is not well-formed, or nests deeper than
    kMaxDepth, holds more than kMaxAttributes on an element or more than kMaxNames distinct names
    (JUCE pools every name globally, with a cost per new name that grows with the pool). */
std::unique_ptr<juce::XmlElement> readXml (const void* data, size_t bytes, juce::String* error = nullptr);
std::unique_ptr<juce::XmlElement> readXml (const juce::String& text, juce::String* error = nullptr);

/** The file read whole and then as readXml does; nothing when it is not a regular file or is
    larger than maxBytes. */
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String* error = nullptr);

/** Most distinct tag and attribute names in one document; a rig uses about sixty. */
inline constexpr int kMaxNames = 4096;
} // namespace vesk::zanjara::rig
