#include "XmlRead.h"
#include "Rig.h"
#include "SafeFile.h"
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace vesk::zanjara::rig
{
namespace
{
// The length of the valid UTF-8 sequence at s, or 0: overlong forms, surrogates (which a
// character reference like &#55296; also decodes to) and code points past U+10FFFF are not.
size_t validSequence (const unsigned char* s) noexcept
{
    const auto c = s[0];
    if (c < 0x80)
        return 1;
    auto follows = [s] (int i) { return (s[i] & 0xc0) == 0x80; };
    if (c >= 0xc2 && c <= 0xdf)
        return follows (1) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef)
    {
        if (! follows (1) || ! follows (2))
            return 0;
        if ((c == 0xe0 && s[1] < 0xa0) || (c == 0xed && s[1] >= 0xa0))
            return 0;
        return 3;
    }
    if (c >= 0xf0 && c <= 0xf4)
    {
        if (! follows (1) || ! follows (2) || ! follows (3))
            return 0;
        if ((c == 0xf0 && s[1] < 0x90) || (c == 0xf4 && s[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// Every sequence that is not valid UTF-8 becomes U+FFFD.
juce::String toText (const char* text)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    size_t at = 0;
    for (;;)
    {
        while (s[at] != 0 && s[at] < 0x80)   // the common case, in a tight loop
            ++at;
        const auto n = s[at] != 0 ? validSequence (s + at) : 0;
        if (n == 0)
            break;
        at += n;
    }
    if (s[at] == 0)
        return juce::String::fromUTF8 (text, (int) at);

    std::string mended (text, at);
    while (s[at] != 0)
    {
        const auto n = validSequence (s + at);
        if (n == 0)
        {
            // One replacement for a broken sequence: its lead byte and the continuations after it.
            mended += "\xef\xbf\xbd";
            ++at;
            for (int i = 0; i < 3 && (s[at] & 0xc0) == 0x80; ++i)
                ++at;
        }
        else
        {
            mended.append (text + at, n);
            at += n;
        }
    }
    return juce::String::fromUTF8 (mended.data(), (int) mended.size());
}

class Builder
{
public:
    explicit Builder (juce::String* e) : error (e) {}

    std::unique_ptr<juce::XmlElement> build (const pugi::xml_node& root)
    {
        auto top = element (root);
        if (top == nullptr)
            return {};

        // Depth first without recursion; children are prepended from the last, since JUCE's
        // append walks the whole list of siblings each time.
        struct Pending
        {
            pugi::xml_node node;
            juce::XmlElement* element;
            int depth;
        };
        std::vector<Pending> pending { { root, top.get(), 1 } };
        while (! pending.empty())
        {
            const auto [node, parent, depth] = pending.back();
            pending.pop_back();
            for (auto child = node.last_child(); child; child = child.previous_sibling())
            {
                const auto type = child.type();
                if (type == pugi::node_pcdata || type == pugi::node_cdata)
                {
                    parent->prependChildElement (juce::XmlElement::createTextElement (toText (child.value())));
                    continue;
                }
                if (type != pugi::node_element)
                    continue;
                if (depth + 1 > kMaxDepth)
                    return fail ("nested too deep");
                auto made = element (child);
                if (made == nullptr)
                    return {};
                pending.push_back ({ child, made.get(), depth + 1 });
                parent->prependChildElement (made.release());
            }
        }
        return top;
    }

private:
    std::unique_ptr<juce::XmlElement> fail (const char* why)
    {
        if (error != nullptr)
            *error = why;
        return {};
    }

    bool named (const char* name)
    {
        if (*name == 0)
            return false;
        if (names.insert (std::string_view (name)).second && (int) names.size() > kMaxNames)
            return false;
        return true;
    }

    std::unique_ptr<juce::XmlElement> element (const pugi::xml_node& node)
    {
        if (! named (node.name()))
            return fail ("too many names");
        auto made = std::make_unique<juce::XmlElement> (toText (node.name()));
        int count = 0;
        for (auto a = node.first_attribute(); a; a = a.next_attribute())
        {
            if (++count > kMaxAttributes)
                return fail ("too many attributes");
            if (! named (a.name()))
                return fail ("too many names");
            made->setAttribute (juce::Identifier (toText (a.name())), toText (a.value()));
        }
        return made;
    }

    juce::String* error;
    // The names point into the parsed buffer, which outlives the builder.
    std::unordered_set<std::string_view> names;
};

// Text before the first markup means this is no XML document at all (the parser would skip it).
bool textBeforeMarkup (const void* data, size_t bytes)
{
    const auto* s = static_cast<const unsigned char*> (data);
    size_t at = bytes >= 3 && s[0] == 0xef && s[1] == 0xbb && s[2] == 0xbf ? 3 : 0;
    // Other encodings are told apart by their first bytes, left to the parser.
    if (at == 0 && bytes >= 2 && (s[0] == 0 || s[0] == 0xfe || s[0] == 0xff))
        return false;
    while (at < bytes && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n'))
        ++at;
    return at < bytes && s[at] != '<';
}

std::unique_ptr<juce::XmlElement> parse (void* data, size_t bytes, juce::String* error)
{
    if (textBeforeMarkup (data, bytes))
    {
        if (error != nullptr)
            *error = "text before the root";
        return {};
    }
    pugi::xml_document document;
    // Entities and CDATA as XML has them; line ends and blanks in values kept, as JUCE keeps them.
    constexpr unsigned options = pugi::parse_escapes | pugi::parse_cdata | pugi::parse_doctype;
    const auto result = document.load_buffer_inplace (data, bytes, options, pugi::encoding_auto);
    if (! result)
    {
        if (error != nullptr)
            *error = result.description();
        return {};
    }
    for (const auto& node : document.children())
    {
        if (node.type() == pugi::node_element)
            break;
        // Entities a DTD declares are never expanded; a file that declares any would read wrong.
        if (node.type() == pugi::node_doctype && std::string_view (node.value()).find ('[') != std::string_view::npos)
        {
            if (error != nullptr)
                *error = "a DTD with declarations";
            return {};
        }
    }
    const auto root = document.document_element();
    if (! root)
    {
        if (error != nullptr)
            *error = "no element";
        return {};
    }
    return Builder (error).build (root);
}
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const void* data, size_t bytes, juce::String* error)
{
    // Parsed in place: a copy the parser may write into.
    juce::MemoryBlock copy (data, bytes);
    return parse (copy.getData(), copy.getSize(), error);
}

std::unique_ptr<juce::XmlElement> readXml (const juce::String& text, juce::String* error)
{
    const auto utf8 = text.toUTF8();
    return readXml (utf8.getAddress(), utf8.sizeInBytes() - 1, error);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes, juce::String* error)
{
    auto failed = [error] (const char* why) -> std::unique_ptr<juce::XmlElement>
    {
        if (error != nullptr)
            *error = why;
        return {};
    };
    // A pipe or a device could block the read for ever.
    if (! isRegularFile (file))
        return failed ("not a file");
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return failed ("not readable");

    // Read one byte past the limit rather than trusting the size: the file may still grow.
    juce::MemoryOutputStream data ((size_t) juce::jlimit ((juce::int64) 0, maxBytes, in.getTotalLength()) + 1);
    data.writeFromInputStream (in, maxBytes + 1);
    if ((juce::int64) data.getDataSize() > maxBytes)
        return failed ("too large");
    return parse (const_cast<void*> (data.getData()), data.getDataSize(), error);
}
} // namespace vesk::zanjara::rig
