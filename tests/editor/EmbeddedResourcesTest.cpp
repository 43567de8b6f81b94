/*
 * Checks the images, logo and fonts compiled into the binary against what drawing code relies on:
 * sizes, frame layout, transparency, pointer and lever positions, matching edges, colours and font
 * weights. The image tests take their data from one table, decode it with load at 1x or 2x, and
 * scale 1x coordinates by the resolution factor k. Positions inside a frame are measured as the
 * centroid of the pixels that pass a colour test, then compared as an angle or a sideways offset.
 * Some tests pick table entries by index, so the table's order is part of their setup.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>

namespace
{
struct Picture
{
    const char* name;
    const char* data1x;
    int size1x;
    const char* data2x;
    int size2x;
    // Size of the whole image in 1x pixels; the 2x data must have exactly twice as many each way.
    int width;
    int height;
    // Height of one frame at 1x. Strips stack their frames downwards, so the knob strip holds
    // 33024 / 256 = 129 and the toggle strip 480 / 160 = 3. A single picture has its full height
    // here.
    int frameHeight;
    // Expects an image without an alpha channel, and leaves it out of the test for transparent
    // corners.
    bool opaque;
};

// Tests below use fixed indices: 0 the faceplate, 1 the knob strip, 2 and 3 the patches, 4 the
// toggle strip. Add new pictures at the end.
const Picture pictures[] = {
    { "faceplate", BinaryData::faceplate_vintage_v2_png, BinaryData::faceplate_vintage_v2_pngSize,
      BinaryData::faceplate_vintage_v2_2x_png, BinaryData::faceplate_vintage_v2_2x_pngSize, 1254, 1254, 1254, true },
    { "knob strip", BinaryData::knob_strip_vintage_v3_png, BinaryData::knob_strip_vintage_v3_pngSize,
      BinaryData::knob_strip_vintage_v3_2x_png, BinaryData::knob_strip_vintage_v3_2x_pngSize, 256, 33024, 256, false },
    { "active patch", BinaryData::bypass_patch_active_png, BinaryData::bypass_patch_active_pngSize,
      BinaryData::bypass_patch_active_2x_png, BinaryData::bypass_patch_active_2x_pngSize, 136, 294, 294, true },
    { "bypassed patch", BinaryData::bypass_patch_bypassed_png, BinaryData::bypass_patch_bypassed_pngSize,
      BinaryData::bypass_patch_bypassed_2x_png, BinaryData::bypass_patch_bypassed_2x_pngSize, 136, 294, 294, true },
    { "toggle strip", BinaryData::toggle_bronze_strip_png, BinaryData::toggle_bronze_strip_pngSize,
      BinaryData::toggle_bronze_strip_2x_png, BinaryData::toggle_bronze_strip_2x_pngSize, 320, 480, 160, false },
};

juce::Image load (const char* data, int size)
{
    // Data that cannot be decoded gives an invalid image, not an exception; the decoding test
    // checks for that.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

juce::Image load (const Picture& p, int resolution)
{
    return resolution == 2 ? load (p.data2x, p.size2x) : load (p.data1x, p.size1x);
}

// Centroid of the pixels that pass the test, relative to the area's centre.
template <typename Test>
juce::Point<double> centroidOffset (const juce::Image& image, juce::Rectangle<int> area, Test&& test)
{
    // The area is in image pixels and has to lie inside the image, as pixels are read without a
    // range check.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    double sx = 0, sy = 0, n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (data.getPixelColour (x, y)))
            {
                // Half a pixel is added to count from pixel centres. In an area 2 wide, the pixels
                // count as 0.5 and 1.5 and average 1.0, the area's centre, so an evenly filled
                // area has no offset.
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
    if (n == 0)
        return { std::nan (""), std::nan ("") };
    return { sx / n - area.toDouble().getCentreX(), sy / n - area.toDouble().getCentreY() };
}

double clockwiseDegreesFromTop (juce::Point<double> offset)
{
    // Image y grows downwards, so it is negated, and x comes first to put zero at the top and turn
    // clockwise. An offset of (1, 0) gives 90; (-1, 0) gives -90, which the next line turns into
    // 270.
    const auto degrees = juce::radiansToDegrees (std::atan2 (offset.x, -offset.y));
    return degrees < 0 ? degrees + 360.0 : degrees;
}

double angleBetween (double a, double b)
{
    // Takes the shorter way round: 359 and 1 differ by 358, so the result is 2. The remainder also
    // allows angles beyond a full turn: 504 against 144 gives 0.
    const auto d = std::fmod (std::abs (a - b), 360.0);
    return juce::jmin (d, 360.0 - d);
}

// Mean and worst difference, over all premultiplied channels, between the 1x image and the
// "_2x" image averaged over 2 x 2 blocks.
struct Difference
{
    double mean = 0;
    int worst = 0;
};

// The second image must be at least twice as wide and high as the first, since each pixel (x, y)
// is compared with the four that start at (2x, 2y).
Difference compareWithHalvedDouble (const juce::Image& single, const juce::Image& twice)
{
    const juce::Image::BitmapData s (single, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData d (twice, juce::Image::BitmapData::readOnly);
    Difference diff;
    double total = 0;
    for (int y = 0; y < single.getHeight(); ++y)
    {
        for (int x = 0; x < single.getWidth(); ++x)
        {
            // In premultiplied form, a fully transparent pixel is zero in all channels, so a
            // colour hidden under zero alpha does not count as a difference.
            const auto a = s.getPixelColour (x, y).getPixelARGB();
            juce::PixelARGB quad[] = { d.getPixelColour (2 * x, 2 * y).getPixelARGB(), d.getPixelColour (2 * x + 1, 2 * y).getPixelARGB(),
                                       d.getPixelColour (2 * x, 2 * y + 1).getPixelARGB(), d.getPixelColour (2 * x + 1, 2 * y + 1).getPixelARGB() };
            for (int channel = 0; channel < 4; ++channel)
            {
                const auto pick = [channel] (juce::PixelARGB p)
                { return channel == 0 ? p.getAlpha() : channel == 1 ? p.getRed() : channel == 2 ? p.getGreen() : p.getBlue(); };
                // Adding 2 rounds to the nearest value instead of down: 10, 10, 11 and 11 sum to
                // 42, and 44 / 4 gives 11.
                const auto averaged = (pick (quad[0]) + pick (quad[1]) + pick (quad[2]) + pick (quad[3]) + 2) / 4;
                const auto delta = std::abs ((int) pick (a) - averaged);
                total += delta;
                diff.worst = juce::jmax (diff.worst, delta);
            }
        }
    }
    // Averaged over four channels of every 1x pixel, so the result is on the 0 to 255 scale of a
    // channel.
    diff.mean = total / (4.0 * single.getWidth() * single.getHeight());
    return diff;
}
} // namespace

TEST (EmbeddedImages, DecodeToTheirSizeAndFrameCountAtBothResolutions)
{
    for (const auto& p : pictures)
    {
        for (int k : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (p.name) + " at " + juce::String (k) + "x");
            const auto image = load (p, k);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (image.getWidth(), p.width * k);
            EXPECT_EQ (image.getHeight(), p.height * k);
            // Checked apart from the frame count below, because integer division would hide an
            // incomplete last frame.
            EXPECT_EQ (image.getHeight() % (p.frameHeight * k), 0);
            EXPECT_EQ (image.getHeight() / (p.frameHeight * k), p.height / p.frameHeight);
            EXPECT_EQ (image.hasAlphaChannel(), ! p.opaque);
        }
    }

}

TEST (EmbeddedImages, FilmstripFramesHaveTransparentCorners)
{
    for (const auto& p : pictures)
    {
        if (p.opaque)
            continue;
        for (int k : { 1, 2 })
        {
            const auto image = load (p, k);
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            const auto w = image.getWidth();
            const auto h = p.frameHeight * k;
            for (int frame = 0; frame < image.getHeight() / h; ++frame)
            {
                SCOPED_TRACE (juce::String (p.name) + " at " + juce::String (k) + "x, frame " + juce::String (frame));
                // Looks at a square in each corner of each frame, 4 pixels wide at 1x and 8 at 2x.
                // Assertions end the test at the first bad pixel, which avoids a flood of messages
                // from a strip of 129 frames.
                for (int dy = 0; dy < 4 * k; ++dy)
                    for (int dx = 0; dx < 4 * k; ++dx)
                    {
                        ASSERT_EQ (data.getPixelColour (dx, frame * h + dy).getAlpha(), 0);
                        ASSERT_EQ (data.getPixelColour (w - 1 - dx, frame * h + dy).getAlpha(), 0);
                        ASSERT_EQ (data.getPixelColour (dx, (frame + 1) * h - 1 - dy).getAlpha(), 0);
                        ASSERT_EQ (data.getPixelColour (w - 1 - dx, (frame + 1) * h - 1 - dy).getAlpha(), 0);
                    }
            }
        }
    }
}

TEST (EmbeddedImages, DoubleResolutionShowsTheSamePicture)
{
    for (const auto& p : pictures)
    {
        SCOPED_TRACE (p.name);
        const auto diff = compareWithHalvedDouble (load (p, 1), load (p, 2));
        std::cout << p.name << ": mean " << diff.mean << ", worst " << diff.worst << "\n";
        // Only the mean is limited, to 1.5 steps out of 255. The worst single difference is
        // printed for information.
        EXPECT_LT (diff.mean, 1.5);
    }
}

TEST (KnobStrip, PointerTurnsClockwiseFromLowerLeftOverTopToLowerRight)
{
    const auto isWhite = [] (juce::Colour c)
    { return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };

    for (int k : { 1, 2 })
    {
        const auto strip = load (pictures[1], k);
        // Knob frames are square, so the strip's width is also the height of a frame.
        const auto side = strip.getWidth();
        // Every frame at 1x; the three named positions at 2x.
        for (int frame = 0; frame < 129; frame += (k == 1 ? 1 : 64))
        {
            SCOPED_TRACE (juce::String (k) + "x frame " + juce::String (frame));
            const auto offset = centroidOffset (strip, { 0, frame * side, side, side }, isWhite);
            // Frame 0 points to 216 degrees, lower left; frame 64 to 360, the top; frame 128 to
            // 504, which is 144 or lower right. angleBetween takes care of the values past 360.
            const auto expected = 216.0 + 2.25 * frame;
            ASSERT_LT (angleBetween (clockwiseDegreesFromTop (offset), expected), 3.0);
        }
    }

}

TEST (ToggleStrip, LeverLiesLeftThenUprightThenRight)
{
    // Requires red clearly above green and green above blue, so grey and white pixels do not count
    // towards the lever.
    const auto isBronze = [] (juce::Colour c)
    { return c.getAlpha() > 200 && c.getRed() > 90 && c.getRed() > c.getGreen() + 25 && c.getGreen() > c.getBlue() + 10; };

    for (int k : { 1, 2 })
    {
        const auto strip = load (pictures[4], k);
        const auto w = strip.getWidth();
        const auto h = strip.getHeight() / 3;
        const double expectedSide[] = { -1.0, 0.0, 1.0 };
        for (int frame = 0; frame < 3; ++frame)
        {
            SCOPED_TRACE (juce::String (k) + "x frame " + juce::String (frame));
            const auto offset = centroidOffset (strip, { 0, frame * h, w, h }, isBronze);
            // Stops with a clear message when no pixel passed as bronze, before the offset is
            // used.
            ASSERT_FALSE (std::isnan (offset.x));
            // The sign turns left and right into one comparison. At 1x, with a width of 320, the
            // lever's centroid must be more than 32 pixels left in frame 0, within 6.4 of the
            // centre in frame 1 and more than 32 right in frame 2.
            if (expectedSide[frame] == 0.0)
                EXPECT_LT (std::abs (offset.x), 0.02 * w);
            else
                EXPECT_GT (offset.x * expectedSide[frame], 0.1 * w);
            EXPECT_LT (std::abs (offset.y), 0.1 * h);
        }
    }
}

TEST (BypassPatches, LitLampIsRedderAndEdgesMatchTheFaceplate)
{
    for (int k : { 1, 2 })
    {
        SCOPED_TRACE (juce::String (k) + "x");
        const auto plate = load (pictures[0], k);
        const auto lit = load (pictures[2], k);
        const auto dark = load (pictures[3], k);

        const auto redness = [k] (const juce::Image& patch)
        {
            const juce::Image::BitmapData data (patch, juce::Image::BitmapData::readOnly);
            double sum = 0;
            int n = 0;
            // Samples a 16 x 16 square around (66, 64) in 1x pixels, scaled by k.
            for (int y = (64 - 8) * k; y < (64 + 8) * k; ++y)
                for (int x = (66 - 8) * k; x < (66 + 8) * k; ++x, ++n)
                {
                    const auto c = data.getPixelColour (x, y);
                    // Red above the average of green and blue: any grey gives 0 and pure red 255,
                    // so plain brightness alone does not count as red.
                    sum += c.getRed() - 0.5 * (c.getGreen() + c.getBlue());
                }
            return sum / n;
        };
        EXPECT_GT (redness (lit), redness (dark) + 40.0);

        // The editor draws only the inside of a patch; its outer ring must be the faceplate.
        const juce::Image::BitmapData face (plate, juce::Image::BitmapData::readOnly);
        for (const auto* patch : { &lit, &dark })
        {
            const juce::Image::BitmapData data (*patch, juce::Image::BitmapData::readOnly);
            int mismatches = 0;
            for (int y = 0; y < patch->getHeight(); ++y)
                for (int x = 0; x < patch->getWidth(); ++x)
                {
                    const auto inRing = x < 8 * k || y < 8 * k || x >= patch->getWidth() - 8 * k || y >= patch->getHeight() - 8 * k;
                    // The patch's top left corner lies at (1088, 158) on the 1x faceplate, so it
                    // reaches to 1224 and 452, inside the 1254 square. Ring colours must be equal
                    // exactly, at both resolutions. Counting the mismatches gives one failure per
                    // patch, not one per pixel.
                    if (inRing && data.getPixelColour (x, y) != face.getPixelColour (1088 * k + x, 158 * k + y))
                        ++mismatches;
                }
            EXPECT_EQ (mismatches, 0);
        }
    }
}

TEST (LogoMark, IsOneBlackPathThatFitsItsViewBoxAndTakesAnotherColour)
{
    const auto xml = juce::parseXML (juce::String::fromUTF8 (BinaryData::qv_mark_svg, BinaryData::qv_mark_svgSize));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("svg"));
    EXPECT_EQ (xml->getStringAttribute ("viewBox"), "0 0 182 100");
    // A single path with a single fill means that replacing black recolours the whole mark.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("path"));
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("fill"), "#000000");

    auto drawable = juce::Drawable::createFromImageData (BinaryData::qv_mark_svg, BinaryData::qv_mark_svgSize);
    ASSERT_NE (drawable, nullptr);

    const auto outline = drawable->getOutlineAsPath().getBounds();
    // The small margin here and below allows for float rounding in the parsed path.
    EXPECT_GE (outline.getX(), -0.01f);
    EXPECT_GE (outline.getY(), -0.01f);
    EXPECT_LE (outline.getRight(), 182.01f);
    EXPECT_LE (outline.getBottom(), 100.01f);
    // It fills the box, so it is as legible as the box allows when drawn 13 units high.
    EXPECT_GT (outline.getWidth(), 170.0f);
    EXPECT_GT (outline.getHeight(), 94.0f);

    EXPECT_TRUE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xffddd0b6)));
    // Depends on the call before it: once black has been replaced none is left, so a second
    // attempt finds nothing and the new colour stays.
    EXPECT_FALSE (drawable->replaceColour (juce::Colours::black, juce::Colour (0xfffcf9f7)));
}

TEST (EmbeddedFonts, AreFigtreeMediumAndSemiBold)
{
    // usWeightClass of the OS/2 table says which weight a TrueType file holds.
    const auto weightClass = [] (const char* data, int size)
    {
        const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
        const auto u16 = [bytes] (int at) { return (int) juce::ByteOrder::bigEndianShort (bytes + at); };
        // Number of tables in the font. Their 16-byte records start at byte 12, and all values are
        // big-endian, hence the conversions.
        const auto tables = u16 (4);
        for (int i = 0; i < tables; ++i)
        {
            const auto record = 12 + 16 * i;
            // The size check comes first so that a damaged table count cannot make memcmp read
            // past the data. The record's offset field, 8 bytes in, leads to the table itself,
            // where the weight sits at byte 4.
            if (record + 16 <= size && std::memcmp (bytes + record, "OS/2", 4) == 0)
                return u16 ((int) juce::ByteOrder::bigEndianInt (bytes + record + 8) + 4);
        }
        // Without such a table the result matches no weight, so the checks below fail.
        return -1;
    };
    EXPECT_EQ (weightClass (BinaryData::FigtreeMedium_ttf, BinaryData::FigtreeMedium_ttfSize), 500);
    EXPECT_EQ (weightClass (BinaryData::FigtreeSemiBold_ttf, BinaryData::FigtreeSemiBold_ttfSize), 600);
}
