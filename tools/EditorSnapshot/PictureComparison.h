#pragma once

#include <juce_graphics/juce_graphics.h>

// How far apart two pictures of the editor are. They count as the same picture when they have
// the same size and no more than a thousandth of their pixels has a channel more than two levels
// (of 255) from the other's: what is left to JUCE's rasteriser, such as the order in which it
// rounds blends and gradient steps, or how the machine rounds a sine in the scope's loop.
struct PictureDifference
{
    static constexpr int channelTolerance = 2;
    static constexpr double differingFractionTolerance = 0.001;

    bool sameSize = false;
    int pixels = 0;
    int differingPixels = 0;
    int largestChannelDifference = 0;

    bool matches() const;
    juce::String describe() const;
};

PictureDifference comparePictures (const juce::Image& expected, const juce::Image& actual);
