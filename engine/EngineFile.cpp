#include "Engine.h"

namespace vesk::zanjara
{
namespace
{
const juce::String kNotARig { "NOT A RIG FILE" };

// The rig file as text, or nothing when it can't be read or is larger than any rig.
juce::String readRigText (const juce::File& file, bool& ok)
{
    ok = false;
    if (! file.existsAsFile())
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    // Read one byte past the limit rather than trusting the size: the file may still grow.
    juce::MemoryOutputStream data;
    data.writeFromInputStream (in, rig::kMaxFileBytes + 1);
    if ((juce::int64) data.getDataSize() > rig::kMaxFileBytes)
        return {};
    ok = true;
    return data.toString();
}

// Parsed only when the text and the element are safe for JUCE's parser and tree builder.
std::unique_ptr<juce::XmlElement> parseRigText (const juce::String& text)
{
    if (! rig::safeXml (text))
        return {};
    auto xml = juce::XmlDocument (text).getDocumentElement();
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
    // The write replaces the target through a temporary file, which would remove an empty folder.
    if (xml == nullptr || file.isDirectory())
        return false;

    file.getParentDirectory().createDirectory();
    if (! xml->writeTo (file))
        return false;

    currentFile = file;
    return true;
}

bool Engine::loadRig (const juce::File& file, juce::String& error)
{
    bool read = false;
    const auto text = readRigText (file, read);
    const auto xml = read ? parseRigText (text) : nullptr;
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

    // The same text getXmlFromBinary would read (a magic number, a length, UTF-8), checked first:
    // host state is outside input like a rig file.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return;
    const auto* chars = static_cast<const char*> (data) + 8;
    const int bytes = juce::jmin (size - 8, length);
    if (! juce::CharPointer_UTF8::isValidString (chars, bytes))
        return;
    if (! rig::safeXml (juce::String::fromUTF8 (chars, bytes)))
        return;

    const auto xml = getXmlFromBinary (data, size);
    if (xml == nullptr || ! rig::safeForTree (*xml))
        return;

    loadRigTree (juce::ValueTree::fromXml (*xml), "OPENED");
}
} // namespace vesk::zanjara
