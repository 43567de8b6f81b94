#pragma once

#include <juce_graphics/juce_graphics.h>

// One picture of the Vintage artwork at 1x, made from the files in the resources folder: the
// faceplate, both bypass patches, knob frames 0, 32, 64, 96 and 128, the three toggle frames.
juce::Image makeContactSheet (const juce::File& resources);
