/*
 * Declares the view that shows which sources are dug into which destinations and lets the mouse
 * change that. It is both a tree listener and a timer, because a tree change only marks it stale
 * and the rebuild comes later. The grids and cells are derived data, made anew by rebuild(); the
 * gates themselves stay in the engine.
 */
#pragma once

#include "engine/Engine.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace vesk::zanjara::ui
{
/** THE GATES: every source against every destination, one matrix for audio and one for MIDI. */
class GatesView : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::ValueTree::Listener,
                  public juce::Timer
{
public:
    GatesView (Engine& engine, std::function<void (const juce::String&)> say);
    ~GatesView() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void timerCallback() override;

    void rebuild();

    struct Line
    {
        // mixUid is the field's uid on rows made from a field, and empty on columns and other
        // rows.
        juce::String id, label, mixUid;
    };

    struct Grid
    {
        juce::String title, kind;
        std::vector<Line> rows, cols;
        juce::Rectangle<float> bounds;
    };

    struct Cell
    {
        juce::String kind, src, dst;
        juce::Rectangle<float> rect;
        bool allowed = true;   // false for a socket the engine would never dig (drawn as an X)
    };

    Engine* engine;
    std::function<void (const juce::String&)> say;
    Grid audioGrid, midiGrid;
    // Holds the on-page sockets of both grids, audio first. hover and pressed are indices into it,
    // with -1 for none.
    std::vector<Cell> cells;
    int hover = -1;
    int pressed = -1;
    // Set when an existing gate is pressed; the whole drag is reckoned from it.
    float amountAtPress = 0.0f;
    // True once a press has become a drag, which keeps mouseUp() from treating it as a click.
    bool moved = false;
    bool needsRebuild = false;

private:
    void layoutGrid (Grid& grid, float x, float y);
    void paintGrid (juce::Graphics& g, const Grid& grid);
    int cellAt (juce::Point<float> point) const;
    const Cell* cell (int index) const;
    juce::ValueTree gateOf (const Cell& c) const;
    juce::String tooltipFor (const Cell& c) const;
    void tell (const juce::String& text) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatesView)
};
} // namespace vesk::zanjara::ui
