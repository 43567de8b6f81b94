#pragma once

#include <juce_graphics/juce_graphics.h>

// How far apart two pictures of the editor are. They count as the same picture when they have
// the same size and no channel of any pixel is more than two levels (of 255) from the other's.
// Two levels is the most that the pictures really show: drawn afresh, the README's pictures, the
// B-H loops and the feedback card match their committed files exactly, and the Vintage lighting,
// blended into one cached layer before it reaches the window, rounds up to two levels away from
// the same lighting drawn straight into it (one level in about a third of the pixels, two in
// fewer than one in a hundred). A changed letter moves a few dozen pixels by a hundred levels
// and more, and that must not pass.
struct PictureDifference
{
    static constexpr int channelTolerance = 2;

    bool sameSize = false;
    int pixels = 0;
    int differingPixels = 0; // with a channel more than channelTolerance from the other's
    int largestChannelDifference = 0;

    bool matches() const;
    juce::String describe() const;
};

PictureDifference comparePictures (const juce::Image& expected, const juce::Image& actual);
