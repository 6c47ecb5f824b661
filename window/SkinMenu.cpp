/*
 * Builds the skin and size menu, shows it without blocking and carries out the choice. The item id
 * is the only thing passed from menu to handler, so skinMenu and skinMenuChosen must agree on the
 * numbering. Choices are stored when there are settings, and the constructor reads the skin back
 * at the next start.
 */
#include "ZanjaraMain.h"
#include "host/Fit.h"

// The SKIN key's menu: the two skins and the nine window sizes that fit the screen.
namespace vesk::zanjara
{
namespace
{
constexpr int kSizes[] = { 50, 60, 70, 85, 100, 115, 130, 150, 175 };
// Added to a percentage to make its item id, which keeps sizes clear of the skins' 1 and 2: 85 %
// is id 185, and 185 - 100 gives scale 0.85.
constexpr int kSizeBase = 100;
} // namespace

juce::PopupMenu MainComponent::skinMenu (juce::Rectangle<int> freeArea, float scale)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("SKIN");
    menu.addItem (1, "ZANJARA  (night water)", true, currentSkin() == ZANJARA);
    menu.addItem (2, "VESK", true, currentSkin() == VESK);
    menu.addSectionHeader ("SIZE  (or drag the bottom-right corner)");
    // The largest scale the window is given on this screen, a hair over so that rounding never
    // refuses a size the screen holds.
    const float largest = fit::fitScale (fit::kMaxScale, freeArea) + 0.001f;
    for (int percent : kSizes)
    {
        // With a largest fit of 0.8495 the margin makes 0.8505, so 85 % is still offered. The tick
        // needs a match within one percent, so a window dragged to 92 % ticks no size.
        const bool fits = (float) percent / 100.0f <= largest;
        menu.addItem (kSizeBase + percent, juce::String (percent) + " %" + (fits ? "" : "  (BIGGER THAN THIS SCREEN)"), fits,
                      std::abs (scale * 100.0f - (float) percent) < 1.0f);
    }
    return menu;
}

void MainComponent::showSkinMenu()
{
    const float scale = fit::canvasScale (getWidth(), getHeight());
    // The menu outlives this call and the window may be deleted while it is open; the safe pointer
    // then turns null and the choice is dropped.
    juce::Component::SafePointer<MainComponent> window (this);
    skinMenu (fit::freeArea (this), scale)
        .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&skinKey), [window] (int id)
                        {
                            if (window != nullptr)
                                window->skinMenuChosen (id);
                        });
}

void MainComponent::skinMenuChosen (int id)
{
    if (id == 1 || id == 2)
        return applySkin (id == 1 ? ZANJARA : VESK);
    // A dismissed menu returns id 0 and ends here, as does a choice when no scale hook is set,
    // before anything is stored.
    if (id <= kSizeBase || ! hooks.setScale)
        return;
    const float scale = (float) (id - kSizeBase) / 100.0f;
    if (hooks.settings != nullptr)
    {
        hooks.settings->setValue ("scale", (double) scale);
        hooks.settings->saveIfNeeded();
    }
    hooks.setScale (scale);
}

void MainComponent::applySkin (Skin skin)
{
    // The skin is switched before the colours are applied, and components hear of the change only
    // after both, so they pick up the new colours.
    currentSkin() = skin;
    lookAndFeel.applyColours();
    if (hooks.settings != nullptr)
    {
        hooks.settings->setValue ("skin", (int) skin);
        hooks.settings->saveIfNeeded();
    }
    sendLookAndFeelChange();
    repaint();
}
} // namespace vesk::zanjara
