/*
 * Forwards from static functions to members of PluginEditor, so that tests can inspect its parts
 * and trigger its steps directly. Most accessors return references or pointers into the editor,
 * which must therefore outlive them.
 */
#pragma once

#include "editor/PluginEditor.h"

// Reaches the editor's private parts the way JUCE and the user would see them.
struct EditorTestAccess
{
    static juce::Component& content (PluginEditor& e) { return e.content; }
    static KnobGroup& inputKnob (PluginEditor& e) { return e.inputKnob; }
    static KnobGroup& outputKnob (PluginEditor& e) { return e.outputKnob; }
    static KnobGroup& hysteresisKnob (PluginEditor& e) { return e.hysteresisKnob; }
    static juce::ComponentBoundsConstrainer& constrainer (PluginEditor& e) { return e.constrainer; }
    static juce::TooltipWindow& tooltipWindow (PluginEditor& e) { return e.tooltipWindow; }
    // The editor keeps ownership; the pointer is null while that entry holds no drawable.
    static juce::Drawable* logo (PluginEditor& e, int index) { return e.logo[index].get(); }
    static void applySkin (PluginEditor& e) { e.applySkin(); }
    static void setVintageSkin (PluginEditor& e, bool vintage) { e.setVintageSkin (vintage); }
    static bool vintageSkin (PluginEditor& e) { return e.vintageSkin; }
    static float fadeAlpha (PluginEditor& e) { return e.fadeAlpha; }
    // Runs one fade step at once, without waiting for the timer or needing it to run.
    // ContentPaintingTest counts on this: five ticks from the start leave an alpha byte of about
    // 128, eleven leave 0.
    static void tickFade (PluginEditor& e) { e.timerCallback(); }
    static bool isFadeRunning (PluginEditor& e) { return e.isTimerRunning(); }
    static int fadeInterval (PluginEditor& e) { return e.getTimerInterval(); }
    static SegmentedSelector& characterSelector (PluginEditor& e) { return e.characterSelector; }
    static SegmentedSelector& oversamplingSelector (PluginEditor& e) { return e.oversamplingSelector; }
    static const juce::Image& faceplate (PluginEditor& e) { return e.faceplate; }
    static const juce::Image& bypassPatch (PluginEditor& e, int index) { return e.bypassPatch[index]; }
    static void paintBackground (PluginEditor& e, juce::Graphics& g) { e.paintContent (g); }
    static void paintOverlays (PluginEditor& e, juce::Graphics& g) { e.paintContentOverChildren (g); }
    static void checkFeedbackCard (PluginEditor& e) { e.updateFeedbackCard(); }
    // Switches both cached layers together, so a snapshot taken with false shows them drawn
    // directly, for comparison with the copied ones.
    static void setLayerCaching (PluginEditor& e, bool shouldCache)
    {
        e.background.setCaching (shouldCache);
        e.vintageLighting.setCaching (shouldCache);
    }
};
