#pragma once

#include "Outlet.h"
#include <functional>
#include <memory>

namespace vesk::zanjara
{
/** The engine's view of the computer's MIDI ports. Operations: message thread only. */
class PortHub
{
public:
    virtual ~PortHub() = default;
    virtual juce::StringArray inputs() const = 0;
    virtual juce::StringArray outputs() const = 0;
    /** From now on deliver the messages of exactly these inputs. */
    virtual void listenTo (const juce::StringArray& inputNames) = 0;
    virtual std::unique_ptr<Outlet::Sink> openOutput (const juce::String& outputName) = 0;

    /** Called on the MIDI input threads with the port name and each message. */
    std::function<void (const juce::String&, const juce::MidiMessage&)> onMessage;
};
} // namespace vesk::zanjara
