#pragma once

#include "engine/Engine.h"
#include "look/DeviceLayer.h"
#include "look/Learnable.h"
#include "look/QuietSlider.h"
#include "look/Skin.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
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

        /** What a card's body shows: the body is what stands still on a card, all but its CPU
            figure and the meter's bar. */
        struct Look
        {
            Palette palette;
            juce::String product, kind, why;
            bool on = true, live = false, takesAudio = false, givesAudio = true, acceptsMidi = false, producesMidi = false,
                 hasSide = false;
            bool operator== (const Look& o) const
            {
                return palette == o.palette && product == o.product && kind == o.kind && why == o.why && on == o.on
                       && live == o.live && takesAudio == o.takesAudio && givesAudio == o.givesAudio
                       && acceptsMidi == o.acceptsMidi && producesMidi == o.producesMidi && hasSide == o.hasSide;
            }
        };

        DitchView& owner;
        juce::String uid, product, kind;
        bool on = true, live = false, takesAudio = false, givesAudio = true;
        bool acceptsMidi = false, producesMidi = false, hasSide = false;
        bool dragStarted = false;
        bool dragging = false;   // between the LEVEL bar's drag start and end
        float meter = 0.0f, cpu = 0.0f;
        Light light;
        Learnable<QuietSlider> levelSlider;

        /** Reads what the body shows now into `look`. */
        void readLook();
        /** The body as `look` describes it. */
        void paintBody (juce::Graphics&) const;
        Look look;

    private:
        /** What moves: the CPU figure and the meter's bar. */
        void paintLive (juce::Graphics&) const;
        // The CPU figure's text, made again only when the figure changes.
        mutable int cpuShown = -1;
        mutable juce::String cpuText;

        // The body, drawn into a picture when what it shows changes and shown at every paint
        // the page's own picture does not hold it: the page repaints every card every 33 ms.
        // `pictured` is what the picture holds.
        DeviceLayer body;
        Look pictured;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Card)
    };

    /** One endpoint at the edge of the page. */
    struct Stone
    {
        juce::String id, label;
        juce::Rectangle<float> area;
        bool source = false, midi = false, target = false;

        bool operator== (const Stone& o) const
        {
            return id == o.id && label == o.label && area == o.area && source == o.source && midi == o.midi && target == o.target;
        }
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

    /** Draws what lies under the page, in the page's coordinates (the window gives the canvas's
        gradient, ripples and panel). With it the page is opaque and draws that into its still
        picture, so nothing is drawn under it at each repaint; without it the page is see-through. */
    void setBeneath (std::function<void (juce::Graphics&)> paintBeneath);

    /** What the still picture shows of a gate: its ends, its kind and what a paint reads of it. */
    struct GateLook
    {
        juce::Point<float> a, b;
        bool midi = false, on = true, hot = false, loop = false;
        float amount = 0.0f;
        juce::String why, label;   // the label only while hot

        float amt() const { return juce::jlimit (0.0f, 1.0f, amount); }
        bool blocked() const { return why.isNotEmpty() && on && amount > 0.0f; }
        bool operator== (const GateLook& o) const
        {
            return a == o.a && b == o.b && midi == o.midi && on == o.on && hot == o.hot && loop == o.loop
                   && amount == o.amount && why == o.why && label == o.label;
        }
    };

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
        juce::Path curve;            // this paint's
        float length = 0.0f;
    };

    /** Everything that goes into the still picture: the page draws the picture again when any of
        it differs from what the picture was drawn from. */
    struct Still
    {
        Palette palette;
        bool beneath = false, empty = false;
        juce::Rectangle<int> bounds;
        std::vector<Stone> stones;
        std::vector<GateLook> gates;   // in the order of `drawn`
        // The card bodies, while the transport is stopped: no dots run under them then.
        bool withCards = false;
        std::vector<std::pair<juce::Rectangle<int>, Card::Look>> cards;
        bool operator== (const Still& o) const
        {
            return palette == o.palette && beneath == o.beneath && empty == o.empty && bounds == o.bounds && stones == o.stones
                   && gates == o.gates && withCards == o.withCards && cards == o.cards;
        }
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
    /** Reads what the still picture would show now into `now`. */
    void readStill (bool playing);
    /** The still picture as `now` describes it: what lies beneath, the headings, every gate but
        its dots, the stones, the empty-ditch text and the card bodies while it holds them. */
    void paintStill (juce::Graphics&);
    void paintGate (juce::Graphics&, DrawnGate&, const GateLook&, float scale);

    std::vector<DrawnGate> drawn;
    std::vector<juce::ValueTree> drawnFrom;   // every GATE, in order, when `drawn` was made
    bool gatesMoved = true;                   // a layout or a gate's ends or kind changed since
    juce::Path scratch;                       // dashes and dots, refilled by each gate
    std::function<void (juce::Graphics&)> beneath;
    // What stands still on the page, drawn once into a picture at the device's pixels and shown
    // at every repaint: the page repaints whole every 33 ms and most of it does not move. `now`
    // is refilled by every paint and compared with `pictured`, what the picture holds.
    DeviceLayer picture;
    Still now, pictured;
    bool cardsInPicture = false;   // from the page's paint until its children are painted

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
