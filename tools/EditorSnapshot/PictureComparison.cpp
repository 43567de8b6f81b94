/*
 * Compares two pictures pixel by pixel and sums up the result as a count of pixels beyond a
 * tolerance and the largest channel difference seen. Pictures of unequal size, or an invalid one,
 * fail without any pixel being read.
 */
#include "PictureComparison.h"

namespace
{
int largestChannelDifference (juce::Colour a, juce::Colour b)
{
    // The 8-bit channels are widened to int before subtracting, so a negative difference survives
    // for abs.
    return juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
}
} // namespace

bool PictureDifference::matches() const
{
    return sameSize && differingPixels == 0;
}

juce::String PictureDifference::describe() const
{
    if (! sameSize)
        return "the pictures differ in size";

    // Inside this member, largestChannelDifference is the field, which hides the function of the
    // same name above.
    return juce::String (differingPixels) + " of " + juce::String (pixels) + " pixels differ by more than the "
         + juce::String (channelTolerance) + " levels allowed; the largest difference in a channel is "
         + juce::String (largestChannelDifference);
}

PictureDifference comparePictures (const juce::Image& expected, const juce::Image& actual)
{
    PictureDifference difference;
    difference.sameSize = expected.isValid() && actual.isValid() && expected.getBounds() == actual.getBounds();

    if (! difference.sameSize)
        return difference;

    const juce::Image::BitmapData a (expected, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (actual, juce::Image::BitmapData::readOnly);
    difference.pixels = expected.getWidth() * expected.getHeight();

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            const auto channel = largestChannelDifference (a.getPixelColour (x, y), b.getPixelColour (x, y));
            difference.largestChannelDifference = juce::jmax (difference.largestChannelDifference, channel);
            // A pixel counts once however many channels differ, and one that is off by exactly
            // channelTolerance still matches. The largest difference above also records values
            // within the tolerance, so it can be nonzero for matching pictures.
            difference.differingPixels += channel > PictureDifference::channelTolerance ? 1 : 0;
        }

    return difference;
}
