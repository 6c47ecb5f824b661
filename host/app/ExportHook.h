#pragma once

#include "export/ZanjaraExport.h"

namespace vesk::zanjara
{
/** The status text of an export from the window: what was written, or why not. */
juce::String exportText (const exporter::Result& result, int bars);

/** The window's export: the rig as a Live set in the folder; `written` becomes the set on success. */
juce::String exportFromWindow (Engine& engine, Catalog& catalog, const juce::File& folder, int bars, juce::File& written);
} // namespace vesk::zanjara
