#include "ZanjaraMain.h"
#include "host/Fit.h"
#include "look/Skin.h"

namespace vesk::zanjara
{
namespace
{
const juce::Rectangle<int> kStatusBand { 0, 44, fit::kDesignWidth, 22 };
const juce::Rectangle<int> kStatusText { 200, 49, 780, 13 };
} // namespace

MainComponent::MainComponent (Engine& e, Hooks h) : engine (e), hooks (std::move (h))
{
    if (hooks.settings != nullptr)
        currentSkin() = hooks.settings->getIntValue ("skin", 1) == 0 ? VESK : ZANJARA;

    engine.onStatus = [this] (const juce::String& text) { say (text); };
    setSize (fit::kDesignWidth, fit::kDesignHeight);
    startTimer (66);
}

MainComponent::~MainComponent()
{
    engine.onStatus = nullptr;
    stopTimer();
}

juce::AffineTransform MainComponent::canvasTransform() const
{
    const auto s = juce::jmin ((float) getWidth() / (float) fit::kDesignWidth,
                               (float) getHeight() / (float) fit::kDesignHeight);
    return juce::AffineTransform::scale (s).translated (((float) getWidth() - (float) fit::kDesignWidth * s) / 2.0f,
                                                        ((float) getHeight() - (float) fit::kDesignHeight * s) / 2.0f);
}

void MainComponent::paint (juce::Graphics& g)
{
    const auto& palette = getPalette (currentSkin());
    g.fillAll (palette.p0);

    if (status.isEmpty())
        return;

    g.addTransform (canvasTransform());
    g.setColour (palette.p8.withAlpha ((juce::uint8) 0xd9));
    g.setFont (juce::Font (14.0f).withExtraKerningFactor (0.06f));
    g.drawFittedText (status, kStatusText, juce::Justification::centred, 1, 0.7f);
}

void MainComponent::timerCallback()
{
    if (status.isEmpty())
        return;

    const auto now = juce::Time::getMillisecondCounter();
    // Unsigned difference: the counter wrapping does not keep a text for ever.
    if (now - statusTime > kStatusMs && engine.learnTarget.isEmpty())
    {
        status.clear();
        statusTime = now;
        repaint (kStatusBand.toFloat().transformedBy (canvasTransform()).getSmallestIntegerContainer());
    }
}

void MainComponent::say (const juce::String& text)
{
    status = text;
    statusTime = juce::Time::getMillisecondCounter();
    repaint (kStatusBand.toFloat().transformedBy (canvasTransform()).getSmallestIntegerContainer());
}

void MainComponent::openRigFile (const juce::File& file)
{
    juce::String error;
    if (engine.loadRig (file, error))
        say ("RIG  |  " + file.getFileNameWithoutExtension().toUpperCase() + "  |  OPENED (UNDO TAKES IT BACK)");
    else
        say ("RIG  |  " + file.getFileName() + "  |  " + error);
    repaint();
}
} // namespace vesk::zanjara
