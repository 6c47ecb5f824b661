#include "Rig.h"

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

juce::String newUid()
{
    const auto value = (juce::uint64) juce::Random::getSystemRandom().nextInt64();
    return juce::String::toHexString (value).paddedLeft ('0', 16).substring (0, 10);
}

juce::String shortName (const juce::String& productName)
{
    return productName.startsWith ("VESK ") ? productName.substring (5) : productName;
}
} // namespace vesk::zanjara::rig
