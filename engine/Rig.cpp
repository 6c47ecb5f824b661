#include "Rig.h"
#include <cstring>
#include <vector>

namespace vesk::zanjara::rig
{
juce::ValueTree empty (const juce::String& rigName)
{
    juce::ValueTree tree (RIG);
    tree.setProperty (name, rigName, nullptr);
    tree.setProperty (tempo, 120.0, nullptr);
    tree.setProperty (follow, juce::String(), nullptr);
    tree.setProperty (version, 1, nullptr);
    for (auto* type : { &FIELDS, &GATES, &PORTS, &LEARN })
        tree.appendChild (juce::ValueTree (*type), nullptr);
    return tree;
}

juce::String uidFrom (juce::uint64 value)
{
    return juce::String::toHexString (value).paddedLeft ('0', 16).substring (0, 10);
}

juce::String newUid()
{
    return uidFrom ((juce::uint64) juce::Random::getSystemRandom().nextInt64());
}

juce::ValueTree newGate (const juce::String& kind, const juce::String& src, const juce::String& dst, double amount)
{
    juce::ValueTree g (GATE);
    g.setProperty (uid, newUid(), nullptr);
    g.setProperty (rig::kind, kind, nullptr);
    g.setProperty (rig::src, src, nullptr);
    g.setProperty (rig::dst, dst, nullptr);
    g.setProperty (on, true, nullptr);
    g.setProperty (rig::amount, amount, nullptr);
    g.setProperty (channel, 0, nullptr);
    g.setProperty (transpose, 0, nullptr);
    return g;
}

juce::String shortName (const juce::String& productName)
{
    return productName.startsWith ("VESK ") ? productName.substring (5) : productName;
}

namespace
{
// JUCE's base64 form: a decimal byte count, '.', six bits per character after it.
bool countFits (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return false;

    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789"))
        return false;

    const auto chars = (juce::int64) text.length() - dot - 1;
    return count.getLargeIntValue() <= chars * 6 / 8;
}
} // namespace

bool decodeState (const juce::String& stateText, juce::MemoryBlock& out)
{
    out.reset();
    if (! countFits (stateText))
        return false;

    if (! out.fromBase64Encoding (stateText))
    {
        out.reset();
        return false;
    }
    return true;
}

namespace
{
// Mirrors how juce::XmlDocument walks a text (skipNextWhiteSpace, readNextElement,
// readChildElements, readQuotedString, readEntity) but accepts only the plain subset, so that
// on every text it accepts both arrive at the same nesting. Everything else is refused.
class XmlCheck
{
public:
    explicit XmlCheck (const juce::String& text) : p (text.getCharPointer()) {}

    bool run()
    {
        int depth = 0;
        if (! skipSpace (true) || *p != '<')
            return false;

        for (;;)
        {
            if (*p == '<')
            {
                if (p[1] == '/')
                {
                    const int close = p.indexOf ((juce::juce_wchar) '>');
                    if (close < 0)
                        return false;
                    p += close + 1;
                    if (--depth == 0)
                        return true;
                }
                else
                {
                    ++p;
                    const auto tag = readTag();
                    if (tag == Tag::bad)
                        return false;
                    if (tag == Tag::opened && ++depth > kMaxDepth)
                        return false;
                    if (depth == 0)
                        return true;
                }
            }
            else if (! readText())
            {
                return false;
            }

            if (! skipSpace())
                return false;
        }
    }

private:
    enum class Tag { bad, opened, closed };

    static bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameChar (juce::juce_wchar c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith (const char* s) const noexcept
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (s), (int) std::strlen (s)) == 0;
    }

    bool skipPast (const char* end)
    {
        const int at = p.indexOf (juce::CharPointer_ASCII (end));
        if (at < 0)
            return false;
        p += at + (int) std::strlen (end);
        return true;
    }

    // Blanks, comments and (before the root only) processing instructions; false at the end
    // of the text. Inside an element JUCE skips an instruction, then steps back before it to
    // read text and skips it again, for ever: so there an instruction is refused.
    bool skipSpace (bool instructions = false)
    {
        for (;;)
        {
            while (isSpace (*p))
                ++p;
            if (*p == 0)
                return false;
            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
                continue;
            }
            if (startsWith ("<?"))
            {
                if (! instructions)
                    return false;
                p += 2;
                if (! skipPast ("?>"))
                    return false;
                continue;
            }
            // DTDs and CDATA never appear in a rig.
            return ! startsWith ("<!");
        }
    }

    // After the '<' of an opening tag.
    Tag readTag()
    {
        if (! isNameChar (*p))
            return Tag::bad;
        while (isNameChar (*p))
            ++p;

        for (int attributes = 0;;)
        {
            if (! skipSpace())
                return Tag::bad;
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                return Tag::closed;
            }
            if (*p == '>')
            {
                ++p;
                return Tag::opened;
            }
            if (! isNameChar (*p) || ++attributes > kMaxAttributes)
                return Tag::bad;
            while (isNameChar (*p))
                ++p;
            if (! skipSpace() || *p != '=')
                return Tag::bad;
            ++p;
            if (! skipSpace() || (*p != '"' && *p != '\'') || ! readQuoted())
                return Tag::bad;
        }
    }

    // In a quoted value JUCE appends each entity's character to the string read so far and
    // reallocates it exactly: the copies grow with the square of the entities in one value.
    // (Text between elements goes through a stream and grows linearly.)
    bool entityCopies (juce::String::CharPointerType start)
    {
        copies += (juce::int64) (p.getAddress() - start.getAddress()) + 1;
        return copies <= kMaxEntityCopies;
    }

    bool readQuoted()
    {
        const auto quote = p.getAndAdvance();
        const auto start = p;
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == quote)
            {
                ++p;
                return true;
            }
            if (c == '&')
            {
                if (! entityCopies (start) || ! readEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // Character data up to the next markup.
    bool readText()
    {
        for (;;)
        {
            const auto c = *p;
            if (c == 0)
                return false;
            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    return true;
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (c == '&')
            {
                if (! readEntity())
                    return false;
            }
            else
            {
                ++p;
            }
        }
    }

    // The five named entities and well-formed character references only: JUCE looks any
    // other name up in the DTD and may read past the closing quote to find its ';'.
    bool readEntity()
    {
        ++p;
        for (auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (named), (int) std::strlen (named)) == 0)
            {
                p += (int) std::strlen (named);
                return true;
            }

        if (*p != '#')
            return false;
        ++p;
        const bool hex = *p == 'x' || *p == 'X';
        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;
        for (; *p != ';'; ++p)
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue (*p)
                              : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
            if (d < 0 || ++digits > (hex ? 8 : 12))
                return false;
            code = code * (hex ? 16 : 10) + d;
        }
        ++p;
        return digits > 0 && code > 0 && code <= 0x10ffff && ! (code >= 0xd800 && code <= 0xdfff);
    }

    juce::String::CharPointerType p;
    juce::int64 copies = 0;
};
} // namespace

bool safeXml (const juce::String& text)
{
    return XmlCheck (text).run();
}

bool safeForTree (const juce::XmlElement& xml)
{
    // Iterative: the element may come from outside, so its depth is not trusted here either.
    std::vector<const juce::XmlElement*> pending { &xml };
    while (! pending.empty())
    {
        const auto* e = pending.back();
        pending.pop_back();
        for (int i = 0; i < e->getNumAttributes(); ++i)
        {
            // Without a '.' JUCE keeps the text as it is; with one it allocates the stated count.
            const auto& value = e->getAttributeValue (i);
            if (e->getAttributeName (i).startsWith ("base64:") && value.containsChar ('.') && ! countFits (value))
                return false;
        }
        for (const auto* child : e->getChildIterator())
            pending.push_back (child);
    }
    return true;
}

juce::File programFolder (juce::File::SpecialLocationType userFolder)
{
    return juce::File::getSpecialLocation (userFolder).getChildFile (kProgramFolder);
}

juce::File childFile (const juce::File& folder, const juce::String& name, const juce::String& suffix)
{
    // createLegalFileName takes out every separator; a leading "~" would still make
    // getChildFile read the name as a home folder, so the child is joined by hand.
    auto legal = juce::File::createLegalFileName (name) + suffix;
    if (legal.isEmpty() || legal == "." || legal == "..")
        legal = "_";
    return fileIn (folder, legal);
}

juce::File fileIn (const juce::File& folder, const juce::String& name)
{
    const auto separator = juce::File::getSeparatorString();
    return juce::File (folder.getFullPathName().trimCharactersAtEnd (separator) + separator + name);
}
} // namespace vesk::zanjara::rig
