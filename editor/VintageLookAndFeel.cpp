/*
 * Paints knobs, buttons and the bypass texts from filmstrip images and vector drawing. For a knob,
 * drawRotarySlider fetches the strip that suits the graphics context, derives one scale factor
 * from the area, draws the printed scale and then has drawKnobFrame pick and draw a frame. Buttons
 * take two paths, chosen by isSkinButton in both the background and the text method: the lever
 * with a label on each side, or a dark key with its own text. The strip is kept in a member that
 * each knob paint replaces, so it must be fetched before a frame is drawn.
 */
#include "editor/VintageLookAndFeel.h"

#include "BinaryData.h"
#include "editor/EditorStyle.h"
#include "editor/Images.h"
#include "editor/ModernLookAndFeel.h"
#include "editor/UiFont.h"

#include <cmath>

namespace
{
const juce::Colour cream { creamColour };
const juce::Colour dimCream { 0xffa99b83 };

// Every size the knob draws is given for a 146 x 117 area.
constexpr float knobDesignWidth = 146.0f;
constexpr float knobDesignHeight = 117.0f;

// The knob's disc covers about 0.7 of a filmstrip frame and is drawn 87 units across.
constexpr float knobDiscSide = 87.0f;
constexpr float knobDiscShareOfFrame = 0.7f;

juce::Image fetchKnobStrip (const juce::Graphics& g)
{
    // ImageCache keeps the decoded strip for a while after use, so asking again on each paint does
    // not normally decode the PNG again.
    return useDoubleResolution (g)
             ? juce::ImageCache::getFromMemory (BinaryData::knob_strip_vintage_v3_2x_png, BinaryData::knob_strip_vintage_v3_2x_pngSize)
             : juce::ImageCache::getFromMemory (BinaryData::knob_strip_vintage_v3_png, BinaryData::knob_strip_vintage_v3_pngSize);
}

// Frames are square and stacked from the top, so a valid strip is an exact number of its width.
int countSquareFrames (const juce::Image& strip)
{
    // The width is tested before the modulo, which would otherwise divide by zero. A strip 100
    // wide and 3100 high gives 31 frames; at 3150 high it gives 0, which makes drawKnobFrame draw
    // nothing.
    if (! strip.isValid() || strip.getWidth() <= 0 || strip.getHeight() % strip.getWidth() != 0)
        return 0;

    return strip.getHeight() / strip.getWidth();
}

juce::Font keyFont()
{
    return getUiFont (11.0f, true).withExtraKerningFactor (0.08f);
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    // Angles run clockwise from the top, as JUCE's rotary angles do, and y grows downwards: angle
    // 0 is straight above the centre and a quarter turn is to its right.
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

// With 0 at the top, the value 0 lands on the middle frame whatever the range's lengths
// below and above it.
float knobStripPosition (float pos, juce::Slider& slider)
{
    // Each side of the zero point is stretched to half of the strip. With a zero proportion of
    // 0.75, pos 0.375 becomes 0.25, 0.75 becomes 0.5 and 0.875 becomes 0.75. Without a zero
    // proportion pos stays linear.
    if (const auto a = zeroProportionForKnob (slider))
        pos = pos <= *a ? pos * 0.5f / *a : (pos - *a) * 0.5f / (1.0f - *a) + 0.5f;

    return juce::jlimit (0.0f, 1.0f, pos);
}

void drawKnobScale (juce::Graphics& g, juce::Point<float> centre, float k, float start, float end, bool zeroAtTop)
{
    // 33 ticks enclose 32 equal steps; ticks 0, 16 and 32 are the major ones, at the same three
    // angles as the labels below.
    for (int i = 0; i <= 32; ++i)
    {
        const auto angle = start + (float) i * (end - start) / 32.0f;
        const auto major = i % 16 == 0;
        g.setColour (cream.withAlpha ((juce::uint8) (major ? 0xf2 : 0x73)));
        g.drawLine ({ pointOnCircle (centre, 49.0f * k, angle), pointOnCircle (centre, (major ? 56.0f : 52.0f) * k, angle) },
                    major ? 1.4f : 0.8f);
    }

    g.setColour (cream.withAlpha ((juce::uint8) 0xf2));
    g.setFont (getUiFont (11.5f * k, false));

    struct ScaleLabel
    {
        float angle, radius;
        const char* gainText;
        const char* percentText;
    };
    const ScaleLabel labels[] = { { start, 66.0f, "-40", "0" },
                                  { (start + end) * 0.5f, 62.0f, "0 dB", "50" },
                                  { end, 66.0f, "+20", "100" } };

    for (const auto& label : labels)
    {
        const auto at = pointOnCircle (centre, label.radius * k, label.angle);
        g.drawText (zeroAtTop ? label.gainText : label.percentText, juce::Rectangle<float> (at.x - 22.0f, at.y - 7.5f, 44.0f, 15.0f),
                    juce::Justification::centred, true);
    }
}

void drawTextIn (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}

void drawSkinSwitch (juce::Graphics& g, juce::Button& button)
{
    // drawButtonText takes its label areas from the same layout function, which keeps lever and
    // labels in line. Frame 0 tilts the lever to the left, towards the VINTAGE label.
    const auto switchArea = layoutSkinSwitch (button).switchArea;
    drawBronzeToggle (g, switchArea, 0);

    if (button.hasKeyboardFocus (true))
    {
        // The ring's corner radius grows by the same 2 units as its sides, so the gap to a fully
        // rounded switch stays even.
        const auto ring = switchArea.expanded (2.0f);
        g.setColour (cream.withAlpha ((juce::uint8) 0x80));
        g.drawRoundedRectangle (ring.withSize (juce::jmax (ring.getWidth(), 0.0f), juce::jmax (ring.getHeight(), 0.0f)),
                                switchArea.getHeight() * 0.5f + 2.0f, 1.0f);
    }
}

void drawKeyBackground (juce::Graphics& g, juce::Button& button, bool highlighted, bool down)
{
    // The half-unit inset keeps the whole 1-unit outline inside the button, and the clamps stop a
    // button under one unit in size from giving a negative rectangle.
    const juce::Rectangle<float> key { 0.5f, 0.5f, juce::jmax ((float) button.getWidth() - 1.0f, 0.0f),
                                       juce::jmax ((float) button.getHeight() - 1.0f, 0.0f) };

    // Pressed takes precedence over hovered, since both are normally true during a click.
    g.setColour (juce::Colour (down ? 0xff10100f : highlighted ? 0xff34312c : 0xff25231f));
    g.fillRoundedRectangle (key, 2.5f);

    g.setColour (dimCream.withAlpha ((juce::uint8) (highlighted || button.hasKeyboardFocus (true) ? 0xe6 : 0x73)));
    g.drawRoundedRectangle (key, 2.5f, 1.0f);
}
} // namespace

//==============================================================================
void drawBronzeToggle (juce::Graphics& g, juce::Rectangle<float> area, int frame)
{
    const auto strip = useDoubleResolution (g)
                         ? juce::ImageCache::getFromMemory (BinaryData::toggle_bronze_strip_2x_png, BinaryData::toggle_bronze_strip_2x_pngSize)
                         : juce::ImageCache::getFromMemory (BinaryData::toggle_bronze_strip_png, BinaryData::toggle_bronze_strip_pngSize);
    // Three frames are stacked in the strip, so one is a third of its height. A strip less than
    // three pixels high gives 0 and is not drawn.
    const auto frameHeight = strip.getHeight() / 3;

    if (! strip.isValid() || frameHeight <= 0)
        return;

    // The frame is twice as wide as high and its plate covers about 0.79 of its width, so a
    // frame 1.27 times the area's width puts the plate over the area.
    const auto width = area.getWidth() * 1.2666667f;
    // Only the area's width sets the size, which keeps the artwork's proportions: an area 60 wide
    // gives a frame of 76 x 38, whatever the area's height.
    const auto height = area.getWidth() * 0.6333333f;
    const auto destination = juce::Rectangle<float> (width, height).withCentre (area.getCentre());

    // The comparison is negated so that a NaN size also returns here; isFinite then rejects
    // infinite sizes and bad positions.
    if (! (destination.getWidth() > 0.0f && destination.getHeight() > 0.0f) || ! destination.isFinite())
        return;

    // Restores the caller's resampling quality and opacity on return.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Images take the current colour's opacity; the artwork is drawn as it is.
    g.setOpacity (1.0f);
    g.drawImage (strip.getClippedImage ({ 0, juce::jlimit (0, 2, frame) * frameHeight, strip.getWidth(), frameHeight }),
                 destination, juce::RectanglePlacement::stretchToFit);
}

juce::Font getSwitchLabelFont()
{
    return getUiFont (10.5f, true).withExtraKerningFactor (0.06f);
}

//==============================================================================
VintageLookAndFeel::VintageLookAndFeel()
    : knobStrip (juce::ImageCache::getFromMemory (BinaryData::knob_strip_vintage_v3_png, BinaryData::knob_strip_vintage_v3_pngSize)),
      knobFrames (countSquareFrames (knobStrip))
{
    setColour (juce::Slider::textBoxTextColourId, cream);
    // A fully transparent background and outline leave just the value text visible under the knob.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff161513));
    setColour (juce::TextEditor::textColourId, cream);
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff665039));
    setColour (juce::TextEditor::focusedOutlineColourId, dimCream);
}

VintageLookAndFeel::~VintageLookAndFeel() = default;

//==============================================================================
void VintageLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    if (isSkinButton (button))
        drawSkinSwitch (g, button);
    else
        drawKeyBackground (g, button, highlighted, down);
}

void VintageLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    if (! isSkinButton (button))
    {
        g.setFont (keyFont());
        drawTextIn (g, button.getButtonText(), button.getLocalBounds().toFloat(), juce::Justification::centred, cream);
        return;
    }

    const auto layout = layoutSkinSwitch (button);
    g.setFont (getSwitchLabelFont());
    drawTextIn (g, "VINTAGE", layout.leftLabel, juce::Justification::centredRight, cream);
    drawTextIn (g, "MODERN", layout.rightLabel, juce::Justification::centredLeft,
              highlighted ? cream.withAlpha ((juce::uint8) 0xe6) : dimCream.withAlpha ((juce::uint8) 0xcc));
}

// The lamp and the lever are the faceplate's; this draws the texts and, while the user is
// at the switch, a soft glow over the lever.
void VintageLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    const auto w = (float) button.getWidth();
    const auto bypassed = button.getToggleState();

    g.setFont (keyFont());
    // The toggle state means bypassed, so BYPASS lights up when it is on and ON when it is off.
    drawTextIn (g, "ON", { 0.0f, 35.0f, w, 15.0f }, juce::Justification::centred, bypassed ? dimCream : cream);
    drawTextIn (g, "BYPASS", { 0.0f, 108.0f, w, 16.0f }, juce::Justification::centred, bypassed ? cream : dimCream);

    // The strongest state wins: pressed, then focused, then hovered. Otherwise the alpha is 0 and
    // no glow is drawn.
    const auto glowAlpha = down ? 0x29 : button.hasKeyboardFocus (true) ? 0x1f : highlighted ? 0x14 : 0;
    if (glowAlpha == 0)
        return;

    // The radial gradient fades to nothing 26 units from its centre at y = 83, which is exactly
    // the edge of the 52-unit circle filled below (57 + 26 = 83).
    g.setGradientFill ({ cream.withAlpha ((juce::uint8) glowAlpha), w * 0.5f, 83.0f,
                         juce::Colours::transparentBlack, w * 0.5f + 26.0f, 83.0f, true });
    g.fillEllipse (w * 0.5f - 26.0f, 57.0f, 52.0f, 52.0f);
}

//==============================================================================
void VintageLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Fetched on each paint because the context's resolution can change between paints;
    // drawKnobFrame reads it from the member.
    knobStrip = fetchKnobStrip (g);

    // The smaller ratio makes the whole knob fit: an area of 292 x 117 gives min (1, 2) = 1. The
    // negated test below also stops on NaN.
    const auto k = juce::jmin ((float) height / knobDesignHeight, (float) width / knobDesignWidth);
    if (! (k > 0.0f) || ! std::isfinite (sliderPos))
        return;

    const juce::Point<float> centre { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };

    // A slider without the zeroAtTop property reads as false and gets the percentage labels.
    drawKnobScale (g, centre, k, rotaryStartAngle, rotaryEndAngle, (bool) slider.getProperties()["zeroAtTop"]);
    drawKnobFrame (g, centre, k, knobStripPosition (sliderPos, slider));

    // At radius 46 the focus ring lies between the disc's edge at 43.5 and the ticks, which begin
    // at 49.
    if (slider.hasKeyboardFocus (true))
    {
        g.setColour (cream.withAlpha ((juce::uint8) 0x8c));
        g.drawEllipse (centre.x - 46.0f * k, centre.y - 46.0f * k, 92.0f * k, 92.0f * k, 1.0f);
    }
}

void VintageLookAndFeel::drawKnobFrame (juce::Graphics& g, juce::Point<float> centre, float k, float position)
{
    // The strip of this paint may hold fewer frames than the one counted at construction.
    const auto frames = juce::jmin (knobFrames, countSquareFrames (knobStrip));
    if (frames <= 1)
        return;

    // The index is worked out from the count taken at construction: with 101 frames, position 0.5
    // gives frame 50. The clamp keeps it inside the current strip if that one is shorter.
    const auto frame = juce::jlimit (0, frames - 1, juce::roundToInt ((float) (knobFrames - 1) * position));
    const auto side = knobStrip.getWidth();
    // The frame is drawn larger than the disc it contains: at k = 1 it is 87 / 0.7, about 124
    // units, which makes the disc 87 across.
    const auto drawnSide = knobDiscSide * k / knobDiscShareOfFrame;
    const auto destination = juce::Rectangle<float> (centre.x - drawnSide * 0.5f, centre.y - drawnSide * 0.5f, drawnSide, drawnSide);

    // Image destinations are whole pixels; far beyond any screen there is nothing to draw.
    if (! juce::Rectangle<float> (-1.0e9f, -1.0e9f, 2.0e9f, 2.0e9f).contains (destination))
        return;

    // A side that rounds to zero pixels leaves nothing to draw.
    const auto d = juce::roundToInt (drawnSide);
    if (d <= 0)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setOpacity (1.0f);
    // The source is one square of the strip, starting frame * side pixels from its top.
    g.drawImage (knobStrip, juce::roundToInt (destination.getX()), juce::roundToInt (destination.getY()), d, d,
                 0, frame * side, side, side);
}

juce::Label* VintageLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and the slider takes ownership of it. Removing the border
    // gives the text the full box.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (getUiFont (15.5f, false));
    label->setJustificationType (juce::Justification::centred);
    label->setBorderSize (juce::BorderSize<int> (0));
    return label;
}

juce::Slider::SliderLayout VintageLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return getKnobSliderLayout (slider);
}
