#pragma once

#include <juce_core/juce_core.h>

namespace vesk::test
{
/** A new, empty folder in the temporary folder, unique across the test processes that CTest
    runs side by side (getNonexistentChildFile is not: two processes can pick the same name). */
juce::File uniqueTempFolder (const juce::String& prefix);
} // namespace vesk::test
