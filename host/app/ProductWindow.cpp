/*
 * Puts a plug-in's editor into a desktop window that fits the screen. It takes the live processor
 * from the engine, picks an editor and compares its size with the free area; an editor that is too
 * large is first scaled if it can be resized, then wrapped in a scrolling viewport if it still
 * does not fit. Ownership passes from the local editor to the content and then to the window. The
 * close button only calls onClose, which the caller sets.
 */
#include "ProductWindow.h"
#include "host/Fit.h"
#include "host/WindowCheck.h"
#include "engine/FieldNode.h"
#include "look/Skin.h"
#include <juce_audio_processors/juce_audio_processors.h>

namespace vesk::zanjara
{
ProductWindow::ProductWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
}

ProductWindow::~ProductWindow() = default;

void ProductWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

juce::String productWindowTitle (const juce::String& product)
{
    return product + "   |   VESK HOST";
}

std::unique_ptr<ProductWindow> makeProductWindow (Engine& engine, const juce::String& uid, juce::String& why,
                                                  const juce::Rectangle<int>* area)
{
    const auto fieldTree = engine.field (uid);
    auto* node = engine.fieldNode (uid);
    if (node == nullptr || node->inner == nullptr)
    {
        why = rig::shortName (fieldTree[rig::product].toString()) + "  |  " + engine.fieldWhy (uid);
        return {};
    }

    auto& processor = *node->inner;
    // A product gives one active editor at a time: while one is open elsewhere the generic editor stands in.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // createEditorIfNeeded would hand back an editor that is already open, and two owners would
    // then delete it. It gives null for a product without an editor, which the generic one below
    // covers.
    if (processor.getActiveEditor() == nullptr)
        editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (processor);

    auto window = std::make_unique<ProductWindow> (productWindowTitle (fieldTree[rig::product].toString()),
                                                   getPalette (currentSkin()).p0);
    window->setUsingNativeTitleBar (true);
    window->setResizable (editor->isResizable(), false);

    const auto free = area != nullptr ? *area : fit::freeArea (nullptr);
    const juce::Point<int> own { editor->getWidth(), editor->getHeight() };
    const auto limit = fit::editorLimit (own, free);

    std::unique_ptr<juce::Component> content;
    if (fit::exceeds (own, limit))
    {
        if (editor->isResizable())
        {
            juce::Point<int> minimum;
            if (auto* c = editor->getConstrainer())
                minimum = { c->getMinimumWidth(), c->getMinimumHeight() };
            const auto size = fit::scaledEditor (own, limit, minimum);
            editor->setSize (size.x, size.y);
        }

        // Read again because a minimum size, or the editor's own layout, can leave it above the
        // limit.
        const juce::Point<int> now { editor->getWidth(), editor->getHeight() };
        if (fit::exceeds (now, limit))
        {
            auto viewport = std::make_unique<juce::Viewport>();
            const auto thickness = viewport->getScrollBarThickness();
            viewport->setSize (juce::jmin (limit.x, now.x), juce::jmin (limit.y, now.y));
            // The viewport deletes the editor from here on, so content must be set in this branch.
            viewport->setViewedComponent (editor.release(), true);
            window->setResizable (true, false);
            // The window may grow to the whole editor plus one scroll bar: 1200 wide with a bar of
            // 8 gives at most 1208, unless kViewportMinWidth is larger.
            window->setResizeLimits (fit::kViewportMinWidth, fit::kViewportMinHeight,
                                     juce::jmax (fit::kViewportMinWidth, now.x + thickness),
                                     juce::jmax (fit::kViewportMinHeight, now.y + thickness));
            content = std::move (viewport);
        }
    }
    if (content == nullptr)
        content = std::move (editor);

    // True sizes the window to its content, which centreWithSize then relies on.
    window->setContentOwned (content.release(), true);
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    windowCheck (*window);
    return window;
}
} // namespace vesk::zanjara
