#include "RandomDock.h"

namespace vesk::zanjara::ui
{
RandomDock::RandomDock (std::vector<Chip>, std::vector<Quick>, juce::StringArray, Words) {}

RandomDock::~RandomDock() = default;
} // namespace vesk::zanjara::ui
