#pragma once

#include <juce_graphics/juce_graphics.h>

// The Vintage knob filmstrip: 129 square frames of 256 pixels (1x) stacked top to bottom,
// turning the knob clockwise from the lower left (frame 0) over the top (frame 64) to the
// lower right (frame 128).
namespace knobStrip
{
constexpr int frameSide = 256;
constexpr int frameCount = 129;

// The pointer's angle in degrees, clockwise from 12 o'clock.
float pointerAngleDegrees (int frame);

juce::Image render (int resolution);
} // namespace knobStrip
