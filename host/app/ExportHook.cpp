/*
 * Runs the window's export of the rig as a Live set and turns the result into one line of status
 * text.
 */
#include "ExportHook.h"

namespace vesk::zanjara
{
juce::String exportText (const exporter::Result& result, int bars)
{
    if (! result.ok)
        return "EXPORT TO ABLETON  |  " + result.error;
    auto text = "EXPORTED  |  " + result.als.getFileName();
    if (bars >= 1)
        text << " + STEMS";
    if (result.notes.isEmpty())
        return text + "  |  AS IT IS";
    return text + "  |  " + juce::String (result.notes.size()) + " THINGS TO SET BY HAND: SEE ABOUT THIS EXPORT.txt";
}

juce::String exportFromWindow (Engine& engine, Catalog& catalog, const juce::File& folder, int bars, juce::File& written)
{
    const auto result = exporter::toAbleton (engine, catalog, folder, { bars, 48000.0 });
    // On failure `written` keeps the value the caller gave it; the reason travels in the returned
    // text.
    if (result.ok)
        written = result.als;
    return exportText (result, bars);
}
} // namespace vesk::zanjara
