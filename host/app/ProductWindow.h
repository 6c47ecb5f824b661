#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

namespace vesk::zanjara
{
/** The window of one field's product editor; it owns the editor (or a viewport around it). */
class ProductWindow : public juce::DocumentWindow
{
public:
    ProductWindow (const juce::String& title, juce::Colour background);
    ~ProductWindow() override;

    void closeButtonPressed() override;

    std::function<void()> onClose;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProductWindow)
};

/** The title of a product's window. */
juce::String productWindowTitle (const juce::String& product);

/** Makes, shows and returns the window of a field's product, fitted into the area (the free
    area under the mouse when none is given). Without a live plug-in it makes nothing and sets
    `why` to the status text that says so. */
std::unique_ptr<ProductWindow> makeProductWindow (Engine& engine, const juce::String& uid, juce::String& why,
                                                  const juce::Rectangle<int>* area = nullptr);
} // namespace vesk::zanjara
