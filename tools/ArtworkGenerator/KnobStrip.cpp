/*
 * Paints a round fluted knob at a series of pointer angles and stacks the pictures in one tall
 * image. The shadow does not depend on the angle, so it is rendered once and stamped into each
 * frame before the knob covers it. The layers then go on from the bottom up: skirt, cap, pointer,
 * rim light. Skirt and pointer take the frame's angle, while cap, rim light and light direction
 * stay fixed, so the lighting holds still as the knob turns.
 */
#include "KnobStrip.h"

#include "Canvas.h"

#include <cmath>

namespace knobStrip
{
namespace
{
// Lengths here are 1x frame units. With the centre at 128, a skirt radius of 89 leaves 39 units on
// each side for the shadow.
constexpr float centre = frameSide * 0.5f;
constexpr float skirtRadius = 89.0f;
constexpr float capRadius = 63.0f;
constexpr int flutes = 20;
constexpr float fluteDepth = 3.2f;
constexpr float lightAngle = -2.35f; // the light comes from the upper left

// Angles are radians clockwise from 12 o'clock, hence sine for x and a subtracted cosine for y,
// which grows downwards: angle 0 with radius 47 gives (128, 81).
juce::Point<float> polar (float angle, float radius)
{
    return { centre + std::sin (angle) * radius, centre - std::cos (angle) * radius };
}

// lightAngle counts from 3 o'clock but normals count from 12, so a quarter turn is added, giving
// about -0.78 radians. A normal at that angle returns 1 and one facing the opposite way returns 0.
float brightnessFacing (float normalAngle)
{
    return 0.5f + 0.5f * std::cos (normalAngle - (lightAngle + juce::MathConstants<float>::pi * 0.5f));
}

juce::Colour grey (float level)
{
    // Clamping before the narrowing cast keeps a level above 255 from wrapping round to dark; the
    // slightly raised blue is capped for the same reason.
    const auto v = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (level));
    return juce::Colour (v, v, (juce::uint8) juce::jmin (255, v + 1));
}

// The unchanging part of every frame: the knob's shadow on the panel.
juce::Image renderShadow (int resolution)
{
    const auto side = frameSide * resolution;
    Canvas canvas (juce::Image::ARGB, side, side, (float) resolution);
    juce::Path disc;
    disc.addEllipse (juce::Rectangle<float> (skirtRadius * 2.0f, skirtRadius * 2.0f).withCentre ({ centre, centre }));
    canvas.softShadow (disc, { 4.0f, 8.0f }, 16.0f, juce::Colours::black.withAlpha (0.7f));
    canvas.softShadow (disc, { 0.5f, 2.0f }, 3.5f, juce::Colours::black.withAlpha (0.7f));
    return canvas.image();
}

void drawSkirt (juce::Graphics& g, float turn)
{
    // Concave flutes between ridges: each facet's shade follows where it faces, so the light
    // stays put while the knob turns.
    const auto step = juce::MathConstants<float>::twoPi / (float) flutes;
    const auto inner = skirtRadius - fluteDepth;
    g.setColour (grey (12.0f));
    g.fillEllipse (juce::Rectangle<float> (inner * 2.0f, inner * 2.0f).withCentre ({ centre, centre }));
    for (int i = 0; i < flutes; ++i)
    {
        const auto a0 = turn + step * (float) i;
        juce::Path flute;
        constexpr int segments = 12;
        for (int s = 0; s <= segments; ++s)
        {
            const auto t = (float) s / (float) segments;
            const auto a = a0 + step * t;
            // Half a sine wave hollows the edge: the radius is 89 at both ends of a flute and 85.8
            // in its middle, so neighbouring flutes meet at the ridges.
            const auto r = skirtRadius - fluteDepth * std::sin (juce::MathConstants<float>::pi * t);
            if (s == 0)
                flute.startNewSubPath (polar (a, r));
            else
                flute.lineTo (polar (a, r));
        }
        // The inner edge lies at radius 62, under the cap's 63, so no gap shows once the cap is
        // drawn on top.
        flute.lineTo (polar (a0 + step, capRadius - 1.0f));
        flute.lineTo (polar (a0, capRadius - 1.0f));
        flute.closeSubPath();

        // Normals 0.6 radians to either side of the flute's middle give its two ends different
        // shades, which makes it look curved. Squaring below deepens the contrast: brightness 0.5
        // gives level 29.5, not 45.
        const auto leading = brightnessFacing (a0 + step * 0.5f - 0.6f);
        const auto trailing = brightnessFacing (a0 + step * 0.5f + 0.6f);
        const auto from = polar (a0, skirtRadius - 4.0f);
        const auto to = polar (a0 + step, skirtRadius - 4.0f);
        g.setGradientFill (juce::ColourGradient (grey (14.0f + 62.0f * leading * leading), from,
                                                 grey (14.0f + 62.0f * trailing * trailing), to, false));
        g.fillPath (flute);

        // The ridge between two flutes catches a thin line of light.
        const auto ridge = brightnessFacing (a0);
        g.setColour (grey (30.0f + 90.0f * ridge * ridge * ridge));
        g.drawLine (juce::Line<float> (polar (a0, capRadius + 1.0f), polar (a0, skirtRadius - 0.5f)), 1.6f);
    }
}

void drawCap (juce::Graphics& g)
{
    const auto cap = juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre ({ centre, centre });

    // A bevelled step down to the skirt, light at the top left.
    g.setGradientFill (juce::ColourGradient (grey (96.0f), cap.getX(), cap.getY(), grey (6.0f), cap.getRight(), cap.getBottom(), false));
    // This disc reaches radius 65.5 and the cap then hides all but its outer 2.5 units, which
    // remain as the bevel.
    g.fillEllipse (cap.expanded (2.5f));

    juce::ColourGradient dome (grey (46.0f), centre - 22.0f, centre - 26.0f, grey (12.0f), centre + 40.0f, centre + 48.0f, true);
    dome.addColour (0.5, grey (24.0f));
    g.setGradientFill (dome);
    g.fillEllipse (cap);

    // A broad, soft sheen on the satin top.
    juce::ColourGradient sheen (juce::Colours::white.withAlpha (0.1f), centre - 24.0f, centre - 30.0f,
                                juce::Colours::white.withAlpha (0.0f), centre + 4.0f, centre, true);
    g.setGradientFill (sheen);
    g.fillEllipse (cap.reduced (4.0f));
}

void drawPointer (juce::Graphics& g, float angle)
{
    // The white dot sits in a shallow recess on the cap.
    const auto dot = polar (angle, 47.0f);
    // The dark disc is wider than the dot and shifted by a fixed amount, not along the angle, so
    // its shading falls the same way in all frames. The triangle's dark copy below uses the same
    // shift.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillEllipse (juce::Rectangle<float> (17.0f, 17.0f).withCentre (dot + juce::Point<float> (0.6f, 1.0f)));
    g.setColour (juce::Colour (0xfff4f2ec));
    g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (dot));

    juce::Path triangle;
    triangle.addTriangle (polar (angle, skirtRadius - 1.5f), polar (angle - 0.075f, 73.0f), polar (angle + 0.075f, 73.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillPath (triangle, juce::AffineTransform::translation (0.6f, 1.0f));
    g.setColour (juce::Colour (0xffefece4));
    g.fillPath (triangle);
}

void drawRimLight (juce::Graphics& g)
{
    // Goes on last because the stroke straddles the skirt's edge and has to lie over the finished
    // flutes.
    juce::Path rim;
    rim.addEllipse (juce::Rectangle<float> (skirtRadius * 2.0f, skirtRadius * 2.0f).withCentre ({ centre, centre }));
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), centre - skirtRadius, centre - skirtRadius,
                                             juce::Colours::black.withAlpha (0.5f), centre + skirtRadius * 0.6f, centre + skirtRadius * 0.6f, false));
    g.strokePath (rim, juce::PathStrokeType (1.4f));
}
} // namespace

// Frame 0 gives 216, frame 64 gives 360 and frame 128 gives 504, which is 144 after a full turn.
// Eight frames make 18 degrees, exactly one flute, so the skirt's outline repeats every eight
// frames.
float pointerAngleDegrees (int frame)
{
    return 216.0f + 2.25f * (float) frame;
}

juce::Image render (int resolution)
{
    const auto side = frameSide * resolution;
    const auto shadow = renderShadow (resolution);
    // Cleared to transparent because no background is painted; what lies outside the knob and its
    // shadow stays see-through.
    juce::Image strip (juce::Image::ARGB, side, side * frameCount, true);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        // A fresh context per frame keeps transforms and clip from piling up. The offset is in
        // output pixels, so at resolution 2 frame 3 starts at y 1536, and the clip stops drawing
        // from spilling into neighbouring frames.
        juce::Graphics g (strip);
        g.addTransform (juce::AffineTransform::translation (0.0f, (float) (side * frame)));
        g.reduceClipRegion (0, 0, side, side);
        // The shadow is already at output size, so it must be drawn before the scale is added or
        // it would be enlarged twice.
        g.drawImageAt (shadow, 0, 0);
        g.addTransform (juce::AffineTransform::scale ((float) resolution));

        const auto angle = juce::degreesToRadians (pointerAngleDegrees (frame));
        // The flutes turn with the pointer; the skirt has twenty-fold symmetry.
        drawSkirt (g, angle);
        drawCap (g);
        drawPointer (g, angle);
        drawRimLight (g);
    }
    return strip;
}
} // namespace knobStrip
