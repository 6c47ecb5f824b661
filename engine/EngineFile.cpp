#include "Engine.h"
#include "SafeFile.h"
#include "XmlRead.h"

namespace vesk::zanjara
{
namespace
{
const juce::String kNotARig { "NOT A RIG FILE" };

// Outside XML made into a tree only when JUCE's tree builder can take it.
std::unique_ptr<juce::XmlElement> forTree (std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr || ! rig::safeForTree (*xml))
        return {};
    return xml;
}
} // namespace

bool Engine::saveRig (const juce::File& file)
{
    captureStates();
    if (! rigTree.isValid())
        return false;

    const auto xml = rigTree.createXml();
    // A folder, a device or a pipe of that name is never replaced by a rig.
    if (xml == nullptr || ! isReplaceable (file))
        return false;

    file.getParentDirectory().createDirectory();
    if (! writeReplacingStream (file, [&xml] (juce::OutputStream& out) { xml->writeTo (out); }))
        return false;

    currentFile = file;
    return true;
}

bool Engine::loadRig (const juce::File& file, juce::String& error)
{
    const auto xml = forTree (rig::readXmlFile (file, rig::kMaxFileBytes));
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rig::RIG.toString()))
    {
        error = kNotARig;
        return false;
    }

    loadRigTree (juce::ValueTree::fromXml (*xml), "RIG " + file.getFileNameWithoutExtension().toUpperCase());
    currentFile = file;
    return true;
}

void Engine::getStateInformation (juce::MemoryBlock& block)
{
    captureStates();
    if (! rigTree.isValid())
        return;
    if (const auto xml = rigTree.createXml())
        copyXmlToBinary (*xml, block);
}

void Engine::setStateInformation (const void* data, int size)
{
    if (data == nullptr || size <= 8)
        return;

    // The same text getXmlFromBinary would read (a magic number, a length, UTF-8), read by the
    // guarded parser: host state is outside input like a rig file.
    if (juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return;
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return;
    const auto xml = forTree (rig::readXml (static_cast<const char*> (data) + 8, (size_t) juce::jmin (size - 8, length)));
    if (xml == nullptr)
        return;

    loadRigTree (juce::ValueTree::fromXml (*xml), "OPENED");
}
} // namespace vesk::zanjara
