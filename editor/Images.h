#pragma once

#include <juce_graphics/juce_graphics.h>

// True when the "_2x" images should be drawn into g: the context puts more than two physical
// pixels under each logical unit (window scale and display scale together).
bool useDoubleResolution (const juce::Graphics& g);
