#pragma once

#include "engine/Engine.h"
#include "look/Learnable.h"
#include "look/QuietSlider.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vesk::zanjara::ui
{
/** THE DITCH: the rig seen from above. Fields are cards standing in columns by depth between the
    input stones (left) and the output stones (right); gates are curves from spouts to ports. */
class DitchView : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::Timer,
                  public juce::ValueTree::Listener
{
public:
    using Say = std::function<void (const juce::String&)>;

    DitchView (Engine& engine, Say say, std::function<void (const juce::String&)> openWindow);
    ~DitchView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    /** Brings the cards in step with FIELDS (kept by uid) and lays out. */
    void rebuild();

    /** One FIELD. The body lets clicks through to the page; only the lamp and LEVEL bar take them. */
    class Card : public juce::Component
    {
    public:
        /** The ON / OFF lamp: its state always comes from the rig, never from its own click. */
        class Light : public Learnable<juce::TextButton>
        {
        public:
            void paintButton (juce::Graphics&, bool highlighted, bool down) override;
        };

        Card (DitchView& owner, const juce::String& uid);

        /** Reads the FIELD and its live node into the card. */
        void refresh();
        void paint (juce::Graphics&) override;
        void resized() override;

        DitchView& owner;
        juce::String uid, product, kind;
        bool on = true, live = false, takesAudio = false, givesAudio = true;
        bool acceptsMidi = false, producesMidi = false, hasSide = false;
        bool dragStarted = false;
        bool dragging = false;   // between the LEVEL bar's drag start and end
        float meter = 0.0f, cpu = 0.0f;
        Light light;
        Learnable<QuietSlider> levelSlider;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
    };

    /** One endpoint at the edge of the page. */
    struct Stone
    {
        juce::String id, label;
        juce::Rectangle<float> area;
        bool source = false, midi = false, target = false;
    };

    /** Where a gate of that kind meets an endpoint; false when the page shows no card or stone for it. */
    bool endPoint (const juce::String& endpoint, bool isSource, const juce::String& kind, juce::Point<float>& point) const;
    /** True when a dig can start at the point: its endpoint, kind and spout. */
    bool spoutAt (juce::Point<float> p, juce::String& endpoint, juce::String& kind, juce::Point<float>& spout) const;

    /** The field menu of a card and the ground menu, built apart from what a choice does. The DIG A
        GATE targets ("kind|endpoint") and the products listed come back for the choice to index. */
    juce::PopupMenu fieldMenuItems (const Card& card, juce::StringArray& targets, std::vector<ProductInfo>& after) const;
    void fieldMenuChosen (int id, const juce::String& uid, const juce::StringArray& targets, const std::vector<ProductInfo>& after);
    juce::PopupMenu groundMenuItems (std::vector<ProductInfo>& list) const;
    void groundMenuChosen (int id, const std::vector<ProductInfo>& list);

    Engine* engine;
    Say say;
    std::function<void (const juce::String&)> openWindow;
    /** Opens the gate menu of a gate uid; empty until the gate menu is part of the program. */
    std::function<void (const juce::String&)> gateMenu;
    std::vector<std::unique_ptr<Card>> cards;
    std::vector<Stone> stones;
    std::map<juce::String, juce::Path> gatePaths;

    /** A gate the page can draw, as its ends stand after the last layout: what a paint would
        otherwise look up by string for every gate (its endpoints among the cards and stones),
        and the outlines of its bed and water, which depend only on those ends, the water's width
        and the device scale. The curve, its length and its hit outline are made anew by every
        paint. */
    struct DrawnGate
    {
        juce::ValueTree gate;
        juce::String uid;
        bool midi = false;
        juce::Point<float> a, b;
        juce::Path* hit = nullptr;   // its entry in gatePaths
        juce::Path bed, water;
        float scale = 0.0f, waterWidth = -1.0f;
    };
    juce::String hoverGate, pressedGate;
    float amountAtPress = 0.0f;
    bool moved = false;
    juce::String digSrc, digKind;
    juce::Point<float> digFrom, digTo;
    bool digging = false;
    float flowPhase = 0.0f;
    bool needsRebuild = false;
    float cardWidth = 176.0f;

private:
    /** Brings `drawn` in step with GATES and the layout when either has changed since. */
    void resolveGates();

    std::vector<DrawnGate> drawn;
    std::vector<juce::ValueTree> drawnFrom;   // every GATE, in order, when `drawn` was made
    bool gatesMoved = true;                   // a layout or a gate's ends or kind changed since
    juce::Path scratch;                       // dashes and dots, refilled by each gate

    std::function<void (const juce::String&)> defaultGateMenu();
    void layout();
    void finishDig (juce::Point<float> p);
    void fieldMenu (Card& card);
    void groundMenu();
    void addAfter (const juce::String& uid, const ProductInfo& product);
    void removeField (const juce::String& uid);
    void resetField (const juce::String& uid);

    Card* cardAt (juce::Point<float> p) const;
    const Stone* stoneAt (juce::Point<float> p) const;
    juce::String gateAt (juce::Point<float> p) const;
    static bool inTitle (const Card& card, juce::Point<float> p);
    /** True for the endpoint of a field (or its side chain) that the rig no longer has. */
    bool fieldGone (const juce::String& endpoint) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DitchView)
};
} // namespace vesk::zanjara::ui
