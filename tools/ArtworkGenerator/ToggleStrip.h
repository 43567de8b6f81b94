#pragma once

#include <juce_graphics/juce_graphics.h>

// The bronze lever switch: three frames of 320 x 160 pixels (1x) stacked top to bottom, with the
// lever to the left, upright (seen end-on) and to the right.
namespace toggleStrip
{
constexpr int frameWidth = 320;
constexpr int frameHeight = 160;
constexpr int frameCount = 3;

juce::Image render (int resolution);
} // namespace toggleStrip
