#pragma once

#include "Meters.h"
#include "MixerView.h"
#include "engine/RigEdits.h"
#include "look/Learnable.h"
#include "look/QuietSlider.h"

namespace vesk::zanjara::ui
{
/** MUTE and SOLO: a key lit in its own colour; only refresh sets its state. */
class Lamp : public Learnable<juce::TextButton>
{
public:
    Lamp (const juce::String& text, juce::Colour colour);
    ~Lamp() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    juce::Colour colour;
};

/** One column of THE MIXER for one field that makes sound. */
class MixerView::Strip : public juce::Component
{
public:
    /** The ON light: a round lamp; only refresh sets its state. */
    class Light : public Learnable<juce::TextButton>
    {
    public:
        Light();
        ~Light() override;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    /** A send to one return. A drag holds the engine's batch raised, so a gate it digs joins its step. */
    struct Send
    {
        juce::String ret;
        juce::String shortName;
        std::unique_ptr<Learnable<QuietSlider>> knob;
        std::unique_ptr<Batch> drag;   // raised from drag start to drag end, or until the knob goes
        juce::ValueTree gate;          // the send's GATE once found: its values are read at each refresh
        juce::String retEnd;           // "field:" + ret, the gate's end
    };

    Strip (MixerView& owner, const juce::String& uid);
    ~Strip() override;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Adds a send to the return field `returnUid` (the page chooses which). */
    void addSend (const juce::String& returnUid);
    /** Copies the rig into the controls, except those held with the mouse; repaints what it changed. */
    void refresh();
    /** The same for what the FIELD holds (the sends come from the gates). */
    void refreshField();
    /** Copies the send's gate into its knob, unless the knob is held. */
    void refreshSend (Send& send);
    /** The send whose gate this is, or null. */
    Send* sendOf (const juce::ValueTree& gate);
    /** The MIDI learn menu of "field:<uid>:<what>" over the control. */
    void learn (const juce::String& what, juce::Component* control);

    /** The strip's own menu (return or not, its window), and what a chosen id does. */
    juce::PopupMenu stripMenu() const;
    void stripChosen (int id);

    /** A control of the strip is held with the mouse. */
    bool held() const;

    MixerView& owner;
    juce::String uid;
    juce::String end;   // "field:" + uid, where the strip's gates start
    juce::String name;
    bool on = true;
    bool ret = false;
    bool panStep = false;
    bool levelStep = false;
    float meter = 0.0f;
    juce::Rectangle<float> meterArea;
    Light light;
    Learnable<QuietSlider> pan;
    Learnable<QuietSlider> level;
    Lamp mute;
    Lamp solo;
    std::vector<Send> sends;
    juce::String product;        // what `name` was made from
    bool here = false;           // the field had a node at the page's last tick

    static constexpr int kNameRow = 25;

    /** Where the level readout is drawn. */
    juce::Rectangle<int> readoutArea() const;

private:
    Readout readout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Strip)
};
} // namespace vesk::zanjara::ui
