/*
 * Sets up the look and makes it the Desktop's default. The constructor loads the typeface and
 * fills JUCE's colour table from the palette; installAsDefault then offers the look to components
 * that have none of their own, and removeAsDefault takes it back. The Desktop does not own the
 * look, so its creator keeps it alive while it is the default. The typeface cache is cleared at
 * both changes because the whole process shares it.
 */
#include "LookAndFeel.h"
#include "DeviceLayer.h"

#include <BinaryData.h>

namespace vesk::zanjara
{
LookAndFeel::LookAndFeel()
{
    sairaTypeface = juce::Typeface::createSystemTypefaceFor (BinaryData::SairaCondensedSemiBold_ttf,
                                                             (size_t) BinaryData::SairaCondensedSemiBold_ttfSize);
    // If the embedded font cannot be read, JUCE's own default sans serif stays in use.
    if (sairaTypeface != nullptr)
        setDefaultSansSerifTypeface (sairaTypeface);
    applyColours();
}

LookAndFeel::~LookAndFeel()
{
    sairaTypeface = nullptr;
}

std::unique_ptr<juce::LowLevelGraphicsContext> LookAndFeel::createGraphicsContext (const juce::Image& image, juce::Point<int> origin,
                                                                                   const juce::RectangleList<int>& clip)
{
    return std::make_unique<WindowRenderer> (image, origin, clip);
}

void LookAndFeel::applyColours()
{
    const auto& p = currentPalette();
    // setColour stores copies, so widgets that read these ids keep the old skin's colours until
    // applyColours runs again. The highlighted menu row swaps the normal pair: p3 text on p8.
    const std::pair<int, juce::Colour> ids[] = {
        { juce::ResizableWindow::backgroundColourId, p.p0 },
        { juce::PopupMenu::backgroundColourId, p.p3 },
        { juce::PopupMenu::textColourId, p.p8 },
        { juce::PopupMenu::headerTextColourId, p.p7 },
        { juce::PopupMenu::highlightedBackgroundColourId, p.p8.withAlpha ((juce::uint8) 0xd9) },
        { juce::PopupMenu::highlightedTextColourId, p.p3 },
        { juce::TooltipWindow::backgroundColourId, p.p3 },
        { juce::TooltipWindow::textColourId, p.p8 },
        { juce::AlertWindow::backgroundColourId, p.p1 },
        { juce::AlertWindow::textColourId, p.p8 },
        { juce::TextEditor::backgroundColourId, p.p3 },
        { juce::TextEditor::textColourId, p.p8 },
        { juce::TextEditor::outlineColourId, p.p6 },
        { juce::TextEditor::focusedOutlineColourId, p.p8 },
        { juce::TextButton::buttonColourId, p.p4 },
        { juce::TextButton::textColourOffId, p.p8 },
        { juce::BubbleComponent::backgroundColourId, p.p3 },
        { juce::BubbleComponent::outlineColourId, p.p2 },
    };
    for (const auto& [id, colour] : ids)
        setColour (id, colour);
}

void installAsDefault (LookAndFeel& look)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&look);
    // Fonts resolved before the look was the default stay cached with the system face.
    juce::Typeface::clearTypefaceCache();
}

void removeAsDefault (LookAndFeel& look)
{
    auto& desktop = juce::Desktop::getInstance();
    // Another look may have become the default since; it is then left in place, and so is the
    // typeface cache.
    if (&desktop.getDefaultLookAndFeel() == &look)
    {
        desktop.setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }
}
} // namespace vesk::zanjara
