#pragma once

#include "PortHub.h"

namespace vesk::zanjara
{
/** A hub without any MIDI port, for the engines that run offline (the render, the stems). */
class NoPorts : public PortHub
{
public:
    juce::StringArray inputs() const override { return {}; }
    juce::StringArray outputs() const override { return {}; }
    void listenTo (const juce::StringArray&) override {}
    std::unique_ptr<Outlet::Sink> openOutput (const juce::String&) override { return nullptr; }
};
} // namespace vesk::zanjara
