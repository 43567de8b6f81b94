#pragma once

#include <juce_graphics/juce_graphics.h>

// The Vintage front panel. Its 1x image is 1254 pixels square and is drawn over the editor's
// 600 x 600 design space; the "_2x" image is the same drawing at twice the size.
namespace faceplate
{
constexpr int side = 1254;

// Where the two bypass patches are cut from, in 1x faceplate pixels.
const juce::Rectangle<int> bypassPatchArea { 1088, 158, 136, 294 };

enum class BypassLook
{
    active,   // lamp lit, lever up
    bypassed  // lamp dark, lever down
};

juce::Image render (int resolution, BypassLook look);
} // namespace faceplate
