#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Counts the repaint requests a visible component makes, without a window to paint into.
// Installing it repaints once.
struct RepaintCounter : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;
};
