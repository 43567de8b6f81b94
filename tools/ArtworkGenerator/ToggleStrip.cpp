/*
 * Draws a lever switch frame by frame and stacks the frames into one image. Each frame starts on a
 * fresh canvas with the same plate and slot, then adds either a lever lying to one side or a ball
 * seen from above the pivot. Coordinates are those of a 320 x 160 frame at every resolution; the
 * canvas scale enlarges them. Later shapes cover earlier ones, so the drawing order matters.
 */
#include "ToggleStrip.h"

#include "Canvas.h"
#include "PanelParts.h"

namespace toggleStrip
{
namespace
{
// The plate is centred on the pivot, which is also the middle of the frame: 34 + 252 / 2 = 160 and
// 38.5 + 83 / 2 = 80. Moving one without the others puts the switch off centre.
const juce::Rectangle<float> plateArea { 34.0f, 38.5f, 252.0f, 83.0f };
const juce::Point<float> pivot { 160.0f, 80.0f };

const juce::Colour bronzeLight { 0xfff3c98e };
const juce::Colour bronzeMid { 0xffb27a3e };
const juce::Colour bronzeDark { 0xff4e2f14 };

void drawPlate (Canvas& canvas)
{
    auto& g = canvas.graphics();
    juce::Path plate;
    // A corner radius of half the height turns the ends into semicircles.
    plate.addRoundedRectangle (plateArea, plateArea.getHeight() * 0.5f);
    canvas.softShadow (plate, { 0.0f, 5.0f }, 9.0f, juce::Colours::black.withAlpha (0.8f));

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff34302c), 0.0f, plateArea.getY(),
                                             juce::Colour (0xff141210), 0.0f, plateArea.getBottom(), false));
    g.fillPath (plate);
    parts::shadeAndBevel (canvas, plate, 3.0f, 0.3f, 0.7f);

    // The slot the lever swings in.
    juce::Path slot;
    slot.addRoundedRectangle (juce::Rectangle<float> (176.0f, 26.0f).withCentre (pivot), 13.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff050404), 0.0f, pivot.y - 13.0f,
                                             juce::Colour (0xff2a2623), 0.0f, pivot.y + 13.0f, false));
    g.fillPath (slot);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    // Moved down 1.5, the 2 wide line covers 0.5 to 2.5 below the slot's bottom edge, so it reads
    // as light caught on the lower lip.
    g.strokePath (slot, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.5f));
}

void drawBall (Canvas& canvas, juce::Point<float> centre, float radius)
{
    auto& g = canvas.graphics();
    // Radial, centred on a highlight at the upper left; the second point only sets the radius,
    // about 1.8 times the ball's, so the ball's edge stays a little lighter than bronzeDark.
    juce::ColourGradient metal (bronzeLight, centre.x - radius * 0.35f, centre.y - radius * 0.45f,
                                bronzeDark, centre.x + radius * 0.7f, centre.y + radius, true);
    metal.addColour (0.45, bronzeMid);
    g.setGradientFill (metal);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillEllipse (juce::Rectangle<float> (radius * 0.5f, radius * 0.36f).withCentre (centre - juce::Point<float> (radius * 0.32f, radius * 0.42f)));
}

// The lever lying flat towards one side: a shaft widening into a rounded bat.
void drawLyingLever (Canvas& canvas, float side)
{
    auto& g = canvas.graphics();
    // One outline: shaft, neck, then the bat swelling to a rounded end.
    const auto at = [side] (float along, float across) { return juce::Point<float> (pivot.x + side * along, pivot.y + across); };
    juce::Path lever;
    // The half width goes from 9 at the pivot to 6.5 at the neck and 15 at the bat, which ends 106
    // from the pivot. That puts the tip at x 54 or 266, inside the plate's 34 to 286. The square
    // end at the pivot is hidden by the ball drawn last.
    lever.startNewSubPath (at (0.0f, -9.0f));
    lever.lineTo (at (62.0f, -6.5f));
    lever.quadraticTo (at (74.0f, -15.0f), at (90.0f, -15.0f));
    lever.quadraticTo (at (106.0f, -15.0f), at (106.0f, 0.0f));
    lever.quadraticTo (at (106.0f, 15.0f), at (90.0f, 15.0f));
    lever.quadraticTo (at (74.0f, 15.0f), at (62.0f, 6.5f));
    lever.lineTo (at (0.0f, 9.0f));
    lever.closeSubPath();

    canvas.softShadow (lever, { 0.0f, 9.0f }, 8.0f, juce::Colours::black.withAlpha (0.8f));
    // The gradient spans 16 either side of the axis, just past the bat's 15. The bright band at
    // 0.22 falls at y 80 - 16 + 0.22 * 32, about 71, on the lever's upper half.
    juce::ColourGradient metal (bronzeDark, 0.0f, pivot.y - 16.0f, bronzeDark.darker (0.4f), 0.0f, pivot.y + 16.0f, false);
    metal.addColour (0.22, bronzeLight);
    metal.addColour (0.5, bronzeMid);
    g.setGradientFill (metal);
    g.fillPath (lever);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (lever, juce::PathStrokeType (1.2f));

    juce::Path pivotBoss;
    pivotBoss.addEllipse (juce::Rectangle<float> (36.0f, 36.0f).withCentre (pivot));
    canvas.softShadow (pivotBoss, { 0.0f, 4.0f }, 5.0f, juce::Colours::black.withAlpha (0.7f));
    drawBall (canvas, pivot, 18.0f);
}

// The 56 wide circles for shadow and outline must match the ball's radius of 28. That is larger
// than the slot's half height of 13, so the ball hides the slot's middle.
void drawUprightLever (Canvas& canvas)
{
    juce::Path ball;
    ball.addEllipse (juce::Rectangle<float> (56.0f, 56.0f).withCentre (pivot));
    canvas.softShadow (ball, { 0.0f, 8.0f }, 10.0f, juce::Colours::black.withAlpha (0.85f));
    drawBall (canvas, pivot, 28.0f);
    canvas.graphics().setColour (juce::Colours::black.withAlpha (0.45f));
    canvas.graphics().drawEllipse (juce::Rectangle<float> (56.0f, 56.0f).withCentre (pivot), 1.2f);
}

juce::Image renderFrame (int resolution, int frame)
{
    // Pixel size and scale grow together, so the drawing functions need not know the resolution.
    Canvas canvas (juce::Image::ARGB, frameWidth * resolution, frameHeight * resolution, (float) resolution);
    drawPlate (canvas);
    if (frame == 1)
        drawUprightLever (canvas);
    else
        drawLyingLever (canvas, frame == 0 ? -1.0f : 1.0f);
    return canvas.image();
}
} // namespace

juce::Image render (int resolution)
{
    // Cleared to transparent, as the frames are drawn over it. At resolution 2 the strip is 640 x
    // 960, with frames starting at y 0, 320 and 640.
    juce::Image strip (juce::Image::ARGB, frameWidth * resolution, frameHeight * resolution * frameCount, true);
    juce::Graphics g (strip);
    for (int frame = 0; frame < frameCount; ++frame)
        g.drawImageAt (renderFrame (resolution, frame), 0, frameHeight * resolution * frame);
    return strip;
}
} // namespace toggleStrip
