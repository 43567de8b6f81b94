/*
 * Draws the Modern skin's controls: the skin and bypass switches, combo boxes, menus, knobs and
 * their value boxes. Controls are told apart by a component ID or by properties set on them, and
 * buttons and labels without these marks fall through to JUCE's own drawing. For a knob, the
 * slider layout sets the area, the slider's position becomes an angle, and the ticks, body, arc
 * and pointer are drawn around one centre at one scale. The value box is marked when it is
 * created, and that mark later selects its drawing. Layout and pill helpers stand outside the
 * class as free functions.
 */
#include "editor/ModernLookAndFeel.h"

#include "editor/EditorStyle.h"
#include "editor/UiFont.h"
#include "processor/JuceCompat.h"

#include <cmath>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

const juce::Colour brightText { brightTextColour };
const juce::Colour dimText { dimTextColour };
const juce::Colour trackColour { 0xff040302 };
const juce::Colour minorTickColour { 0xff4a4744 };
const juce::Colour readoutFill { 0xff2b2926 };

// Every size the knob draws is given for a 146 x 117 area.
constexpr float knobDesignWidth = 146.0f;
constexpr float knobDesignHeight = 117.0f;
// The arc runs just outside the body's radius of 43 and inside the ticks, which start at 49.
constexpr float arcRadius = 44.5f;

juce::Font switchLabelFont()
{
    return getUiFont (10.5f, true).withExtraKerningFactor (0.06f);
}

// Angles follow JUCE's rotary convention, clockwise from the top: 0 lies straight above the centre
// and a quarter turn to its right. The cosine is subtracted because y grows downwards.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return { centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f };
}

// Skips the work of building a stroke when nothing could show, either because the clip region is
// empty or because the path is.
void strokeIfVisible (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& stroke)
{
    if (! g.isClipEmpty() && ! path.isEmpty())
        g.strokePath (path, stroke);
}

juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

juce::Path arcPath (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return p;
}

juce::Colour knobArcColour (const juce::Slider& slider)
{
    // Going through a 64-bit integer keeps all 32 bits of a colour such as 0xffc7734b, which is
    // too large for a signed int. A slider without the property gets 0, a fully transparent arc.
    const auto argb = (juce::uint32) (juce::int64) slider.getProperties()["arcColour"];
    const auto arc = juce::Colour (argb);

    if (slider.isEnabled())
        return arc;

    // A disabled knob keeps its hue at 45 % of its opacity: an alpha of 255 becomes 115.
    return arc.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt (arc.getAlpha() * 0.45f), 255));
}

// With 0 at the top, the range below 0 takes the arc from the start to the top and the range
// above 0 the rest, however long each part is.
float knobValueAngle (float pos, float start, float end, std::optional<float> zeroProportion)
{
    // Without a zero point the angle simply grows in proportion to the position.
    if (! zeroProportion.has_value())
        return start + pos * (end - start);

    // Must lie strictly between 0 and 1, as both branches divide by the length of their part;
    // zeroProportionForKnob() returns no other value.
    const auto p0 = *zeroProportion;
    if (pos <= p0)
        return start + (twoPi - start) * pos / p0;

    // With an arc from 1.2 pi to 2.8 pi and zero at 0.75, position 0.375 is halfway through the
    // lower part and gives 1.6 pi, while 0.875 is halfway through the upper part and gives 2.4 pi.
    // At 0.75 itself the angle is 2 pi, the top.
    return twoPi + (end - twoPi) * (pos - p0) / (1.0f - p0);
}

void drawKnobTicks (juce::Graphics& g, juce::Point<float> centre, float s, float start, float end)
{
    // Thirteen ticks divide the arc into twelve equal steps; numbers 0, 6 and 12 are the long
    // ones, at the start, the middle and the end, where the three labels belong.
    for (int i = 0; i <= 12; ++i)
    {
        const auto angle = start + (float) i * (end - start) / 12.0f;
        const auto major = i % 6 == 0;
        g.setColour (major ? dimText : minorTickColour);
        g.drawLine ({ pointOnCircle (centre, 49.0f * s, angle), pointOnCircle (centre, (major ? 55.0f : 51.0f) * s, angle) },
                    major ? 1.2f : 0.8f);
    }
}

void drawKnobTickLabels (juce::Graphics& g, juce::Point<float> centre, float s, bool zeroAtTop)
{
    g.setFont (getUiFont (11.0f * s, false));
    g.setColour (dimText.brighter (0.12f));

    // Lower left, top and lower right, in the same order as the texts below.
    const juce::Point<float> anchors[] = { { centre.x - 42.0f * s, centre.y + 48.5f * s },
                                           { centre.x, centre.y - 61.0f * s },
                                           { centre.x + 42.0f * s, centre.y + 48.5f * s } };
    // Fixed texts, not read from the slider: a knob whose range changes needs them changed as
    // well.
    const char* const gainTexts[] = { "-40", "0 dB", "+20" };
    const char* const percentTexts[] = { "0", "50", "100" };

    for (int i = 0; i < 3; ++i)
        g.drawText (zeroAtTop ? gainTexts[i] : percentTexts[i],
                    juce::Rectangle<float> (40.0f, 13.0f).withCentre (anchors[i]),
                    juce::Justification::centred, true);
}

// Painted from the bottom up, each layer partly covering the one before, so the order matters:
// shadow, body, cap, and then the thin highlights.
void drawKnobBody (juce::Graphics& g, juce::Point<float> centre, float s, juce::Colour arc)
{
    const auto bodyRadius = 43.0f * s;
    const auto capRadius = 41.0f * s;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // Shifted downwards, so that the shadow shows only below the body.
    g.fillEllipse (circle (centre.translated (0.0f, 2.5f * s), bodyRadius));

    g.setGradientFill ({ juce::Colour (0xff565351), centre.x, centre.y - bodyRadius,
                         juce::Colour (0xff050403), centre.x, centre.y + bodyRadius, false });
    g.fillEllipse (circle (centre, bodyRadius));

    // The cap's radius is 2 units smaller than the body's, which leaves a ring of the body's
    // stronger gradient visible as a bevelled edge.
    g.setGradientFill ({ juce::Colour (0xff262321), centre.x, centre.y - capRadius,
                         juce::Colour (0xff0f0d0b), centre.x, centre.y + capRadius, false });
    g.fillEllipse (circle (centre, capRadius));

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    g.drawEllipse (circle (centre, capRadius), 0.6f);

    // The tint fades out at the height of the centre, so only the upper half of the rim picks up
    // the arc's colour.
    g.setGradientFill ({ arc.withAlpha ((juce::uint8) 0x73), centre.x, centre.y - bodyRadius,
                         arc.withAlpha ((juce::uint8) 0x00), centre.x, centre.y, false });
    g.drawEllipse (circle (centre, bodyRadius), 1.2f);
}

void drawValueArc (juce::Graphics& g, juce::Point<float> centre, float s, float angle, float fromAngle, juce::Colour arc)
{
    // A value at its origin gets neither an arc nor the glow at the arc's end.
    if (std::abs (angle - fromAngle) <= 0.0001f)
        return;

    // Below zero the value's angle is smaller than the origin's, so the two are put in order
    // before the arc is built.
    const auto path = arcPath (centre, arcRadius * s, juce::jmin (angle, fromAngle), juce::jmax (angle, fromAngle));

    // A wide, faint stroke goes down first and makes a halo around the narrow solid one.
    g.setColour (arc.withAlpha ((juce::uint8) 0x38));
    strokeIfVisible (g, path, roundStroke (6.0f * s));

    g.setColour (arc);
    strokeIfVisible (g, path, roundStroke (2.4f * s));

    // The glow sits at the value's end of the arc, which is the lower end for values below zero.
    // Its gradient reaches full transparency exactly at the circle's edge, so no rim shows.
    const auto end = pointOnCircle (centre, arcRadius * s, angle);
    g.setGradientFill ({ arc.withAlpha ((juce::uint8) 0x99), end.x, end.y,
                         arc.withAlpha ((juce::uint8) 0x00), end.x + 6.0f * s, end.y, true });
    g.fillEllipse (circle (end, 6.0f * s));
}

void drawSwitchText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                     juce::Justification justification, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, area, justification, true);
}
} // namespace

//==============================================================================
SwitchRowLayout layoutSwitchRow (float rowWidth, float centreY, const juce::Font& font,
                                 const juce::String& leftText, const juce::String& rightText)
{
    const auto leftWidth = kv::getStringWidth (font, leftText);
    const auto rightWidth = kv::getStringWidth (font, rightText);
    // The row is label, 5, switch of 42, 5, label, centred as a whole. In a row of 200 with labels
    // of 50 and 48 it takes 150, so it starts at 25, the switch at 80 and the right label at 127,
    // ending at 175.
    const auto x0 = (rowWidth - (rightWidth + leftWidth + 42.0f + 10.0f)) * 0.5f;
    const auto switchX = leftWidth + 5.0f + x0;

    // The right label's 47 is the switch's width plus the gap. The last rectangle is 24 wide and
    // centred on the switch, with a top fixed at 11 that does not follow centreY.
    return { { x0, centreY - 8.0f, leftWidth, 16.0f },
             { switchX, centreY - 7.0f, 42.0f, 14.0f },
             { switchX + 47.0f, centreY - 8.0f, rightWidth, 16.0f },
             { switchX + 21.0f - 12.0f, 11.0f, 24.0f, 10.0f } };
}

// Background and text are drawn by separate methods that both use this layout, so the pill and its
// labels stay aligned. The font and the two words must match those in drawButtonText().
SwitchRowLayout layoutSkinSwitch (const juce::Button& button)
{
    return layoutSwitchRow ((float) button.getWidth(), (float) button.getHeight() * 0.5f, switchLabelFont(), "VINTAGE", "MODERN");
}

void drawPillSwitch (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour colour, bool highlighted)
{
    // Coordinates that are not finite are refused before any of them reaches a path or a fill.
    if (! (std::isfinite (area.getX()) && std::isfinite (area.getY()) && std::isfinite (area.getWidth()) && std::isfinite (area.getHeight())))
        return;

    const auto corner = area.getHeight() * 0.5f;

    g.setColour (trackColour);
    g.fillRoundedRectangle (area, corner);

    const juce::Rectangle<float> outline { area.getX() + 0.4f, area.getY() + 0.4f,
                                           juce::jmax (area.getWidth() - 0.8f, 0.0f), juce::jmax (area.getHeight() - 0.8f, 0.0f) };
    g.setColour (highlighted ? colour.withAlpha ((juce::uint8) 0xd9) : juce::Colour (0xff4c4946));
    g.drawRoundedRectangle (outline, corner, highlighted ? 1.2f : 0.8f);

    // The knob leaves a margin of 2.5 all round: in a pill of 42 by 14 it is 9 wide and its left
    // edge travels from 2.5 to 30.5, ending 2.5 short of the right side. A pill of height 5 or
    // less has no room for it.
    const auto diameter = area.getHeight() - 5.0f;
    if (diameter <= 0.0f)
        return;

    // A position that is not finite counts as 0, and others are limited to the range from 0 to 1.
    const auto travel = juce::jlimit (0.0f, 1.0f, std::isfinite (position) ? position : 0.0f);
    g.setColour (colour);
    g.fillEllipse (area.getX() + 2.5f + travel * (area.getWidth() - area.getHeight()), area.getY() + 2.5f, diameter, diameter);
}

bool isSkinButton (const juce::Component& component)
{
    return component.getComponentID() == "skin";
}

juce::Slider::SliderLayout getKnobSliderLayout (const juce::Slider& slider)
{
    // A slider of 146 by 157 gives the knob exactly its design area, 146 by 117, from y 16 to 133;
    // the value box follows from 135 to 156.
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    juce::Slider::SliderLayout layout;
    // A slider lower than its value box gets an empty knob area rather than a negative one.
    layout.sliderBounds = { 0, 16, w, juce::jmax (h - 40, 0) };
    layout.textBoxBounds = { (w - 88) / 2, h - 22, 88, 21 };
    return layout;
}

std::optional<float> zeroProportionForKnob (juce::Slider& slider)
{
    // A slider without the property reads as false and gets the plain proportional arc.
    if (! (bool) slider.getProperties()["zeroAtTop"])
        return std::nullopt;

    // The slider's own mapping is used, so a skewed range is respected. In a linear range from -40
    // to 20, zero lies at about 0.667.
    const auto p0 = (float) slider.valueToProportionOfLength (0.0);
    // Zero at or beyond an end of the range leaves no two parts to split the arc into. Written as
    // a negation so that a NaN is turned away too.
    if (! (p0 > 0.0f && p0 < 1.0f))
        return std::nullopt;

    return p0;
}

//==============================================================================
ModernLookAndFeel::ModernLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, brightText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, trackColour);
    setColour (juce::Label::textColourId, juce::Colour (0xffe6e0da));
    setColour (juce::ComboBox::backgroundColourId, trackColour);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (outlineColour));
    setColour (juce::ComboBox::textColourId, brightText);
    setColour (juce::ComboBox::arrowColourId, juce::Colour (accentColour));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff121110));
    setColour (juce::PopupMenu::textColourId, brightText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (accentColour).withAlpha ((juce::uint8) 0x2e));
    setColour (juce::PopupMenu::highlightedTextColourId, brightText);
}

//==============================================================================
void ModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isSkinButton (button))
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // The position is fixed at the right-hand end, the MODERN side, and not read from the button's
    // toggle state.
    drawPillSwitch (g, layoutSkinSwitch (button).switchArea, 1.0f, juce::Colour (ivoryColour),
                    shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown || button.hasKeyboardFocus (true));
}

void ModernLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isSkinButton (button))
    {
        juce::LookAndFeel_V2::drawButtonText (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto layout = layoutSkinSwitch (button);
    g.setFont (switchLabelFont());
    // The words repeat those measured in layoutSkinSwitch(). MODERN is always bright here, while
    // VINTAGE brightens only when the button is highlighted.
    drawSwitchText (g, "VINTAGE", layout.leftLabel, juce::Justification::centredRight,
                    shouldDrawButtonAsHighlighted ? brightText : dimText);
    drawSwitchText (g, "MODERN", layout.rightLabel, juce::Justification::centredLeft, brightText);
}

// Every toggle under this look is the Modern bypass switch: a lamp that is lit while the
// processor runs, and a vertical pill between "ON" and "BYPASS".
void ModernLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The toggle is on when the processor is bypassed, so the lamp shows the opposite of its
    // state.
    const auto active = ! button.getToggleState();
    const auto cx = (float) button.getWidth() * 0.5f;
    const auto width = (float) button.getWidth();
    const juce::Colour accent { accentColour };

    if (active)
    {
        // The glow, the ring and the lamp share the centre at y 14; the gradient ends at the
        // glow's own radius of 14 and so fades out without an edge.
        g.setGradientFill ({ accent.withAlpha ((juce::uint8) 0x73), cx, 14.0f,
                             accent.withAlpha ((juce::uint8) 0x00), cx + 14.0f, 14.0f, true });
        g.fillEllipse (cx - 14.0f, 0.0f, 28.0f, 28.0f);
    }

    g.setColour (minorTickColour);
    g.drawEllipse (cx - 10.0f, 4.0f, 20.0f, 20.0f, 0.8f);

    g.setColour (active ? accent : juce::Colour (0xff141210));
    g.fillEllipse (cx - 7.5f, 6.5f, 15.0f, 15.0f);

    g.setFont (getUiFont (10.5f, true).withExtraKerningFactor (0.04f));
    drawSwitchText (g, "ON", { 0.0f, 35.0f, width, 15.0f }, juce::Justification::centred, active ? brightText : dimText);
    drawSwitchText (g, "BYPASS", { 0.0f, 108.0f, width, 16.0f }, juce::Justification::centred, active ? dimText : brightText);

    const juce::Graphics::ScopedSaveState saved (g);
    // The pill is laid out lying down, 36 by 16 around y 83, and turned a quarter clockwise about
    // its centre. It then spans y 65 to 101, between the two words, and its left end becomes the
    // top: position 0 points to ON, 1 to BYPASS. The saved state removes the rotation afterwards.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi, cx, 83.0f));
    drawPillSwitch (g, { cx - 18.0f, 75.0f, 36.0f, 16.0f }, active ? 0.0f : 1.0f,
                    active ? juce::Colour (ivoryColour) : juce::Colour (0xff9d9892),
                    shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown || button.hasKeyboardFocus (true));
}

//==============================================================================
void ModernLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
    g.setColour (juce::Colour (outlineColour));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
}

void ModernLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    g.setGradientFill ({ juce::Colour (0xff181716), 0.0f, 0.0f, juce::Colour (0xff121110), 0.0f, h, false });
    g.fillRoundedRectangle ({ 0.0f, 0.0f, w, h }, 4.0f);

    g.setColour (juce::Colour (outlineColour));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, 4.0f, 1.0f);

    // The light line is inset by 4 on both sides, so a narrower box would give it no positive
    // width; the divider below has the same limit on height.
    if (width > 8)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        g.fillRect (juce::Rectangle<float> (4.0f, 1.0f, w - 8.0f, 1.0f));
    }

    // The side of the square at the right end that holds the arrow.
    const auto m = juce::jmin (w, h);

    if (height > 8)
    {
        g.setColour (juce::Colour (outlineColour).withAlpha ((juce::uint8) 0xb2));
        g.fillRect (juce::Rectangle<float> ((float) (int) (w - m), 4.0f, 1.0f, h - 8.0f));
    }

    // The arrow is centred in that square: a box of 120 by 24 has its divider at 96 and the arrow
    // from 103.68 to 112.32, around 108.
    const juce::Rectangle<float> zone { w - 0.68f * m, 0.4f * h, 0.36f * m, 0.2f * h };
    juce::Path arrow;
    arrow.startNewSubPath (zone.getTopLeft());
    arrow.lineTo (zone.getCentreX(), zone.getBottom());
    arrow.lineTo (zone.getTopRight());

    // Looked up through the box, so a colour set on one box takes precedence over the one set in
    // the constructor.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, roundStroke (1.8f));
}

//==============================================================================
void ModernLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The mark is set by createSliderTextBox(); labels without it, such as plain captions, keep
    // JUCE's drawing.
    if (! (bool) label.getProperties()["modernReadout"])
    {
        juce::LookAndFeel_V2::drawLabel (g, label);
        return;
    }

    const auto width = (float) label.getWidth();
    const auto height = (float) label.getHeight();
    const auto editing = label.isBeingEdited();

    // At rest the readout is bare text; the frame appears under the mouse, with the focus or
    // during editing.
    if (editing || label.isMouseOverOrDragging() || label.hasKeyboardFocus (true))
    {
        const juce::Rectangle<float> box { 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) };
        g.setColour (readoutFill);
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (juce::Colour (ivoryColour).withAlpha ((juce::uint8) 0x8c));
        g.drawRoundedRectangle (box, 4.0f, 0.8f);
    }

    // While editing, the label's text editor shows the text, and drawing it here as well would
    // double it.
    if (editing)
        return;

    g.setColour (brightText);
    g.setFont (getUiFont (15.5f, false));
    g.drawText (label.getText(), juce::Rectangle<float> (5.0f, 0.0f, juce::jmax (width - 10.0f, 0.0f), juce::jmax (height, 0.0f)),
                juce::Justification::centred, true);
}

//==============================================================================
void ModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The tighter dimension decides, so the knob keeps its proportions: 146 by 117 gives 1, and
    // 292 by 117 still gives 1. An empty area draws nothing, which also keeps zero sizes away from
    // the fonts and paths.
    const auto s = juce::jmin ((float) height / knobDesignHeight, (float) width / knobDesignWidth);
    if (! (s > 0.0f) || ! std::isfinite (sliderPos))
        return;

    const juce::Point<float> centre { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    const auto zeroProportion = zeroProportionForKnob (slider);
    // The labels follow the property alone, whereas the split angle also needs zero to lie inside
    // the range.
    const auto zeroAtTop = (bool) slider.getProperties()["zeroAtTop"];
    const auto angle = knobValueAngle (sliderPos, rotaryStartAngle, rotaryEndAngle, zeroProportion);
    const auto arc = knobArcColour (slider);

    drawKnobTicks (g, centre, s, rotaryStartAngle, rotaryEndAngle);
    drawKnobTickLabels (g, centre, s, zeroAtTop);
    drawKnobBody (g, centre, s, arc);

    // The dark track covers the full travel and is drawn before the value arc, which lies over it
    // at the same radius and width.
    g.setColour (trackColour);
    strokeIfVisible (g, arcPath (centre, arcRadius * s, rotaryStartAngle, rotaryEndAngle), roundStroke (2.4f * s));

    // A knob with zero at the top fills from there in either direction; others fill from the start
    // of the travel.
    drawValueArc (g, centre, s, angle, zeroProportion.has_value() ? twoPi : rotaryStartAngle, arc);

    // The pointer runs from 22 to 33 units out, well inside the cap's radius of 41.
    juce::Path pointer;
    pointer.startNewSubPath (pointOnCircle (centre, 22.0f * s, angle));
    pointer.lineTo (pointOnCircle (centre, 33.0f * s, angle));
    g.setColour (brightText);
    strokeIfVisible (g, pointer, roundStroke (2.0f * s));

    // False leaves out child components, so typing in the value box does not light the ring. It
    // fits between the arc and the ticks.
    if (slider.hasKeyboardFocus (false))
    {
        g.setColour (arc.withAlpha ((juce::uint8) 0xcc));
        g.drawEllipse (circle (centre, 46.5f * s), 1.0f);
    }
}

juce::Label* ModernLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (getUiFont (15.5f, false));
    label->setJustificationType (juce::Justification::centred);
    // The 5 units at either side match the text inset in drawLabel(), so typed and displayed text
    // share the same margins.
    label->setBorderSize ({ 0, 5, 0, 5 });
    // Makes the label repaint when the mouse enters or leaves, without which the hover frame in
    // drawLabel() would not appear or clear in time.
    label->setRepaintsOnMouseActivity (true);

    // Text editor colours set on a label are passed on to the editor it opens for typing.
    label->setColour (juce::TextEditor::backgroundColourId, readoutFill);
    label->setColour (juce::TextEditor::textColourId, brightText);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (ivoryColour).withAlpha ((juce::uint8) 0x4c));
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (ivoryColour).withAlpha ((juce::uint8) 0x99));

    label->getProperties().set ("modernReadout", true);
    return label;
}

juce::Slider::SliderLayout ModernLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return getKnobSliderLayout (slider);
}
