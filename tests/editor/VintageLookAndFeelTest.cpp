/*
 * Checks the Vintage drawing pixel by pixel. Expected pictures are painted straight from the knob
 * strip or with the toggle function, and snapshots of the controls are held against them or probed
 * for their alpha. Limits near zero assert a match, while limits of 30 assert that two frames
 * clearly differ, without which a match would prove little.
 */
#include "LookAndFeelFixture.h"

#include "BinaryData.h"
#include "editor/EditorStyle.h"

namespace
{
// In a 162 x 157 slider the knob area is 162 x 117 at y 16, so k = 1 and the frame is drawn
// 124 x 124 (87 / 0.7, rounded) centred on (81, 74.5).
const juce::Point<float> knobCentre { 81.0f, 74.5f };
// Well inside the drawn frame, which reaches 62 units from the centre, so only the middle of the
// knob is compared.
constexpr float discRadius = 40.0f;

juce::Image knobStrip1x()
{
    return juce::ImageCache::getFromMemory (BinaryData::knob_strip_vintage_v3_png, BinaryData::knob_strip_vintage_v3_pngSize);
}

// The strip holds square frames stacked downwards, so frame n starts at y = n * side. The target
// corner is the knob centre less half of 124: 81 - 62 = 19 across, and 74.5 - 62 = 12.5 down,
// given as the whole number 12.
juce::Image frameAsDrawn (int frame)
{
    const auto strip = knobStrip1x();
    const auto side = strip.getWidth();
    return paintWith (162, 157, [&] (juce::Graphics& g)
                      {
                          g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                          g.drawImage (strip, 19, 12, 124, 124, 0, frame * side, side, side);
                      });
}

// The current colour is set before drawing so that a test can see whether its opacity leaks into
// the toggle.
juce::Image bronzeToggle (int frame, juce::Colour currentColour = juce::Colours::black)
{
    return paintWith (60, 30, [&] (juce::Graphics& g)
                      {
                          g.setColour (currentColour);
                          drawBronzeToggle (g, { 9.0f, 8.0f, 42.0f, 14.0f }, frame);
                      });
}

// The radius is far larger than any picture here, so the circle takes in the whole image.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    return largestDifferenceInCircle (a, b, { (float) a.getWidth() * 0.5f, (float) a.getHeight() * 0.5f }, 1.0e6f);
}
} // namespace

TEST (VintageLookAndFeel, CountsItsFramesFromTheStripItself)
{
    VintageLookAndFeel lf;
    const auto strip = knobStrip1x();
    ASSERT_TRUE (strip.isValid());
    EXPECT_EQ (lf.knobFrames, strip.getHeight() / strip.getWidth());
    // With 129 frames the indices run from 0 to 128, which puts the middle position exactly on
    // frame 64.
    EXPECT_EQ (lf.knobFrames, 129);
}

TEST (VintageLookAndFeel, KnobShowsTheFrameOfItsValue)
{
    // An empty range, the default, leaves the knob with the range it was built with.
    struct FrameCase
    {
        const char* what;
        TestKnob::Kind kind;
        double value;
        int frame;
        juce::Range<double> range {};
    };
    // Linear rows scale the position in the range by 128: 25 in 20 to 40 is a quarter of the way,
    // so frame 32. Where zero lies inside the range it sits on frame 64 and each side is scaled
    // separately: -20 is halfway from -40 to 0, so frame 32, and +10 is halfway from 0 to +20, so
    // frame 96.
    const FrameCase cases[] = {
        { "output at 0 dB", TestKnob::gain, 0.0, 64 },
        { "output at -40 dB", TestKnob::gain, -40.0, 0 },
        { "output at +20 dB", TestKnob::gain, 20.0, 128 },
        { "output at -20 dB: half of the lower part", TestKnob::gain, -20.0, 32 },
        { "output at +10 dB: half of the upper part", TestKnob::gain, 10.0, 96 },
        { "hysteresis at 0 %", TestKnob::percent, 0.0, 0 },
        { "hysteresis at 50 %", TestKnob::percent, 50.0, 64 },
        { "hysteresis at 100 %", TestKnob::percent, 100.0, 128 },
        // "zeroAtTop" with 0 at an end of the range maps linearly.
        { "zero at the bottom of the range, value 0", TestKnob::gain, 0.0, 0, { 0.0, 100.0 } },
        { "zero at the bottom of the range, value 100", TestKnob::gain, 100.0, 128, { 0.0, 100.0 } },
        { "zero at the top of the range, value 0", TestKnob::gain, 0.0, 128, { -10.0, 0.0 } },
        { "zero below the range, value 25", TestKnob::gain, 25.0, 32, { 20.0, 40.0 } },
    };

    VintageLookAndFeel lf;
    for (const auto& c : cases)
    {
        TestKnob knob (c.kind, lf);
        // The range has to be in place before the value, because a slider limits its value to its
        // range.
        if (! c.range.isEmpty())
            knob.slider.setRange (c.range, 0.1);

        EXPECT_LE (largestDifferenceInCircle (knob.snapshotAt (c.value), frameAsDrawn (c.frame), knobCentre, discRadius), 2) << c.what;
    }

    // Frames a few steps apart differ inside the disc, so the comparison above can tell them apart.
    EXPECT_GT (largestDifferenceInCircle (frameAsDrawn (60), frameAsDrawn (64), knobCentre, discRadius), 30);
}

TEST (VintageLookAndFeel, BronzeToggleClampsItsFrame)
{
    // Valid frames are 0 to 2, so -1 must draw as 0 and 5 as 2.
    EXPECT_EQ (largestDifference (bronzeToggle (-1), bronzeToggle (0)), 0);
    EXPECT_EQ (largestDifference (bronzeToggle (5), bronzeToggle (2)), 0);
    EXPECT_GT (largestDifference (bronzeToggle (0), bronzeToggle (2)), 30);
    EXPECT_GT (largestDifference (bronzeToggle (0), bronzeToggle (1)), 30);

    EXPECT_EQ (largestDifference (bronzeToggle (1, juce::Colours::white.withAlpha (0.3f)), bronzeToggle (1)), 0)
        << "the lever does not take the current colour's opacity";

    // The plate covers the switch's area.
    const auto toggle = bronzeToggle (1);
    // Both points lie at mid-height, close to the left and right ends of the 42 unit wide area.
    EXPECT_EQ (toggle.getPixelAt (11, 15).getAlpha(), 255);
    EXPECT_EQ (toggle.getPixelAt (48, 15).getAlpha(), 255);
}

TEST (VintageLookAndFeel, BypassGlowsOnlyWhenPressedOrHovered)
{
    struct GlowCase
    {
        juce::Button::ButtonState state;
        bool bypassed;
        int alphaOverLever;
    };
    // Rows that differ only in the bypassed flag expect the same alpha, so the glow depends on the
    // mouse state alone. Hovering gives 20 of 255 and pressing about twice that, 41.
    const GlowCase cases[] = {
        { juce::Button::buttonNormal, false, 0x00 },
        { juce::Button::buttonNormal, true, 0x00 },
        { juce::Button::buttonOver, false, 0x14 },
        { juce::Button::buttonDown, false, 0x29 },
        { juce::Button::buttonDown, true, 0x29 },
    };

    VintageLookAndFeel lf;
    for (const auto& c : cases)
    {
        const auto image = snapshotToggle (lf, c.bypassed, c.state);

        SCOPED_TRACE (testing::Message() << "state " << (int) c.state << ", bypassed " << c.bypassed);
        EXPECT_NEAR (image.getPixelAt (26, 83).getAlpha(), c.alphaOverLever, 2);
        EXPECT_EQ (image.getPixelAt (26, 56).getAlpha(), 0) << "nothing above the glow";
    }
}

TEST (VintageLookAndFeel, SkinSwitchKeepsItsLeverAndBrightensModernOnHover)
{
    VintageLookAndFeel lf;
    const auto pictures = snapshotSkinButton (lf);
    const auto& [layout, atRest, hovered] = pictures;
    // A plain copy, because C++17 does not let a lambda capture a structured binding, and the next
    // lambda needs the area.
    const auto switchArea = layout.switchArea;

    const auto leverOnly = paintWith (158, 30, [&] (juce::Graphics& g) { drawBronzeToggle (g, switchArea, 0); });
    // Glyph edges are antialiased and therefore fainter than the text colour. The strongest alpha
    // in the area comes from a fully covered pixel and so gives the opacity the label was drawn
    // with.
    auto strongestAlphaIn = [] (const juce::Image& image, juce::Rectangle<float> area)
    {
        int strongest = 0;
        const auto pixels = area.getSmallestIntegerContainer();
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                strongest = std::max (strongest, (int) image.getPixelAt (x, y).getAlpha());
        return strongest;
    };

    for (const auto* image : { &atRest, &hovered })
        EXPECT_EQ (largestDifferenceInCircle (*image, leverOnly, layout.switchArea.getCentre(), 6.0f), 0) << "lever on frame 0";

    // The right label goes from 80 % opacity (0xcc) to 90 % (0xe6) under the mouse, while the left
    // one is fully opaque even at rest.
    EXPECT_NEAR (strongestAlphaIn (atRest, layout.rightLabel), 0xcc, 3);
    EXPECT_NEAR (strongestAlphaIn (hovered, layout.rightLabel), 0xe6, 3);
    EXPECT_NEAR (strongestAlphaIn (atRest, layout.leftLabel), 0xff, 3);
}
