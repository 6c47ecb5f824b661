// Parse time per MB of rig text: a plain rig (fields with states) and an entity-heavy one
// (names of nothing but &amp;), through the program's reader and, for comparison at sizes it
// can still finish, JUCE's own parser. Prints figures; asserts nothing.
#include "engine/XmlRead.h"
#include <juce_core/juce_core.h>
#include <cstdio>
#include <string>

namespace
{
// The size is tested before each FIELD and the closing tags come after the loop, so the text runs
// past the asked size by up to one FIELD and the tail. A FIELD is a little over 4,100 bytes,
// nearly all of it state, so 1 MB holds about 250.
std::string plainRig (size_t bytes)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<RIG name=\"PLAIN\" tempo=\"120.0\" follow=\"\" version=\"1\">\r\n  <FIELDS>\r\n";
    const std::string state (4000, 'A');
    for (int i = 0; s.size() < bytes; ++i)
        s += "    <FIELD uid=\"" + std::to_string (1000000000 + i) + "\" product=\"VESK TORVEL\" format=\"VST3\" kind=\"INSTRUMENT\"\r\n"
             "           on=\"1\" level=\"0.8\" pan=\"-0.25\" state=\"3000." + state + "\" stateFormat=\"VST3\"/>\r\n";
    return s + "  </FIELDS>\r\n  <GATES/>\r\n  <PORTS/>\r\n  <LEARN/>\r\n</RIG>\r\n";
}

std::string entityRig (size_t bytes)
{
    std::string s = "<RIG><FIELDS>";
    while (s.size() < bytes)
    {
        // A name is 20,000 entities of five bytes, so 100,000 bytes of source stand for 20,000
        // characters, and 1 MB takes eleven FIELDs.
        s += "<FIELD uid=\"0123456789\" product=\"";
        for (int i = 0; i < 20000; ++i)
            s += "&amp;";
        s += "\"/>";
    }
    return s + "</FIELDS></RIG>";
}

// The whole size sits in one attribute value, so the entities in that value grow with the text:
// about 13,100 at 64 KB and 419,000 at 2 MB.
std::string oneName (size_t bytes)
{
    std::string s = "<RIG name=\"";
    while (s.size() < bytes)
        s += "&amp;";
    return s + "\"/>";
}

template <typename Parse>
double bestSeconds (Parse parse, int runs)
{
    // Other work on the machine can only lengthen a run, so the shortest is kept. The start value
    // is beyond any real run, so the first one replaces it.
    double best = 1.0e30;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        parse();
        best = juce::jmin (best, (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
    }
    return best;
}

void report (const char* what, const char* parser, const std::string& text, double seconds)
{
    // Dividing by the size makes runs comparable: a parser linear in the text shows the same time
    // per MB at every size.
    const double mb = (double) text.size() / (1024.0 * 1024.0);
    std::printf ("%-34s %-6s %8.2f MB %10.4f s %10.4f s/MB\n", what, parser, mb, seconds, seconds / mb);
}
} // namespace

int main()
{
    std::printf ("%-34s %-6s %11s %12s %13s\n", "text", "parser", "size", "time", "per MB");
    for (size_t mb : { 1, 4, 16, 64 })
    {
        for (const auto& entry : { std::pair<const char*, std::string> { "plain rig", plainRig (mb << 20) },
                                   { "entity-heavy rig (20,000 a name)", entityRig (mb << 20) },
                                   { "one name of &amp; only", oneName (mb << 20) } })
        {
            const char* what = entry.first;
            const auto& text = entry.second;
            const auto seconds = bestSeconds ([&] { return vesk::zanjara::rig::readXml (text.data(), text.size()) != nullptr; }, 3);
            report (what, "ours", text, seconds);
        }
    }
    // JUCE's parser copies a value once per entity in it: the time grows with the square.
    for (size_t kb : { 64, 128, 256, 512, 1024, 2048 })
    {
        const auto text = oneName (kb << 10);
        // Each size doubles the last, so square growth shows here as a doubled time per MB. The
        // conversion to juce::String is inside the timed call.
        const auto seconds = bestSeconds ([&] { return juce::XmlDocument (juce::String::fromUTF8 (text.data(), (int) text.size())).getDocumentElement() != nullptr; }, 1);
        report ("one name of &amp; only", "JUCE", text, seconds);
    }
    for (size_t mb : { 1, 4, 16 })
    {
        const auto text = plainRig (mb << 20);
        const auto seconds = bestSeconds ([&] { return juce::XmlDocument (juce::String::fromUTF8 (text.data(), (int) text.size())).getDocumentElement() != nullptr; }, 3);
        report ("plain rig", "JUCE", text, seconds);
    }
    return 0;
}
