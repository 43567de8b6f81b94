/*
 * Draws small metal hardware in layers, back to front: a soft shadow first, then the body, then
 * light and shade over it. The larger pieces are built from the smaller ones, so a plate and a nut
 * both finish with shadeAndBevel, and a screw head is a domed disc with a slot on top. Clipping is
 * confined between saveState and restoreState, but the current colour or gradient is left changed,
 * so each step sets its own before drawing.
 */
#include "PanelParts.h"

namespace parts
{
void shadeAndBevel (Canvas& canvas, const juce::Path& shape, float rimWidth, float light, float shade)
{
    auto& g = canvas.graphics();
    const auto b = shape.getBounds();

    g.saveState();
    g.reduceClipRegion (shape);

    juce::ColourGradient body (juce::Colours::white.withAlpha (light * 0.5f), b.getX(), b.getY(),
                               juce::Colours::black.withAlpha (shade * 0.6f), b.getX(), b.getBottom(), false);
    // The overlay fades to nothing at 45 % of the height, so the material's own colour shows
    // unchanged there, with light above it and shade below.
    body.addColour (0.45, juce::Colours::transparentWhite);
    g.setGradientFill (body);
    g.fillPath (shape);

    // The rim catches the light along the top and left and falls into shade at the bottom right.
    juce::ColourGradient rim (juce::Colours::white.withAlpha (light), b.getX(), b.getY(),
                              juce::Colours::black.withAlpha (shade), b.getRight(), b.getBottom(), false);
    rim.addColour (0.5, juce::Colours::white.withAlpha (light * 0.15f));
    g.setGradientFill (rim);
    // A stroke is centred on the outline and the clip removes its outer half, so the doubled width
    // leaves a rim rimWidth wide inside the shape.
    g.strokePath (shape, juce::PathStrokeType (rimWidth * 2.0f));
    g.restoreState();

    // Drawn once the clip is gone, because this hairline has to straddle the edge; clipped, only
    // its inner half would remain.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (shape, juce::PathStrokeType (0.5f));
}

void drawPlate (Canvas& canvas, juce::Rectangle<float> area, float corner, const Material& surface)
{
    juce::Path plate;
    plate.addRoundedRectangle (area, corner);
    // The shadow goes down first so that the opaque parts of the plate cover it and only the part
    // falling outside the outline is left.
    canvas.softShadow (plate, { 0.8f, 2.2f }, 5.0f, juce::Colours::black.withAlpha (0.75f));
    canvas.fillWithMaterial (plate, surface);
    shadeAndBevel (canvas, plate, 1.1f, 0.16f, 0.55f);
}

void drawDomedDisc (Canvas& canvas, juce::Point<float> centre, float radius, juce::Colour light, juce::Colour dark)
{
    auto& g = canvas.graphics();
    juce::Path disc;
    disc.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    // A radial gradient centred on the highlight, up and to the left of the disc's middle. Its
    // radius is the distance between the two points, about 1.65 disc radii, while the disc's
    // farthest edge lies about 1.57 away, so the edge stops just short of full dark.
    juce::ColourGradient dome (light, centre.x - radius * 0.35f, centre.y - radius * 0.45f,
                               dark, centre.x + radius * 0.6f, centre.y + radius * 0.9f, true);
    dome.addColour (0.55, light.interpolatedWith (dark, 0.55f));
    g.setGradientFill (dome);
    g.fillPath (disc);

    juce::ColourGradient rim (juce::Colours::white.withAlpha (0.35f), centre.x - radius, centre.y - radius,
                              juce::Colours::black.withAlpha (0.6f), centre.x + radius, centre.y + radius, false);
    g.setGradientFill (rim);
    // The lower limit takes over below a radius of 5, where 8 % would make the rim thinner than
    // 0.4.
    g.strokePath (disc, juce::PathStrokeType (juce::jmax (0.4f, radius * 0.08f)));
}

void drawScratches (Canvas& canvas, const juce::Path& surface, int count, juce::int64 seed, juce::Colour glint)
{
    auto& g = canvas.graphics();
    const auto area = surface.getBounds();
    // Each scratch takes seven draws from this one sequence. Adding, removing or reordering a draw
    // changes the look of the scratches that follow, even with the same seed.
    juce::Random random (seed);

    g.saveState();
    g.reduceClipRegion (surface);
    for (int i = 0; i < count; ++i)
    {
        const juce::Point<float> start { area.getX() + random.nextFloat() * area.getWidth(),
                                         area.getY() + random.nextFloat() * area.getHeight() };
        // Scratches run roughly along or across the surface: up to 0.45 radians, about 26 degrees,
        // either side of horizontal or, half the time, of vertical.
        const auto angle = (random.nextFloat() - 0.5f) * 0.9f + (random.nextBool() ? 0.0f : juce::MathConstants<float>::halfPi);
        const auto length = 3.0f + random.nextFloat() * 14.0f;
        const auto width = 0.5f + random.nextFloat() * 0.4f;
        const auto strength = 0.15f + random.nextFloat() * 0.25f;
        const juce::Line<float> scratch (start, start + juce::Point<float> (std::cos (angle), std::sin (angle)) * length);

        // A bright cut with a thin shadowed lip below it.
        g.setColour (juce::Colours::black.withAlpha (strength));
        g.drawLine (scratch, width);
        g.setColour (glint.withAlpha (strength));
        g.drawLine (juce::Line<float> (scratch.getStart() - juce::Point<float> (0.0f, width * 0.6f),
                                       scratch.getEnd() - juce::Point<float> (0.0f, width * 0.6f)), width);
    }
    g.restoreState();
}

void drawScrew (Canvas& canvas, juce::Point<float> centre, float radius, float slotAngle)
{
    auto& g = canvas.graphics();

    juce::Path head;
    head.addEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    // The hole's dark edge around the head, then the head's own shadow on the plate.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    // The dark circle's radius is 1.15 times the head's, so a ring of 0.15 radius stays visible
    // once the head is drawn over it.
    g.fillEllipse (juce::Rectangle<float> (radius * 2.3f, radius * 2.3f).withCentre (centre));
    canvas.softShadow (head, { radius * 0.12f, radius * 0.22f }, radius * 0.35f, juce::Colours::black.withAlpha (0.8f));

    drawDomedDisc (canvas, centre, radius, juce::Colour (0xffd8d4cc), juce::Colour (0xff3c3a37));

    juce::Path slot;
    // Built around the origin so that the rotation turns it about its own middle; only then is it
    // moved to the screw's centre. Swapping the two steps would swing the slot around the canvas
    // origin.
    slot.addRoundedRectangle (-radius * 0.86f, -radius * 0.15f, radius * 1.72f, radius * 0.3f, radius * 0.08f);
    const auto place = juce::AffineTransform::rotation (slotAngle).translated (centre);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // A pale copy, nudged before the rotation so that the offset turns with the slot. The dark
    // slot drawn over it leaves just a thin lit sliver along one side.
    g.fillPath (slot, juce::AffineTransform::translation (radius * 0.05f, radius * 0.09f).followedBy (place));
    g.setColour (juce::Colour (0xff141312));
    g.fillPath (slot, place);
}

void drawHexNutOnStud (Canvas& canvas, juce::Point<float> nutTopCentre, float nutWidth, float nutHeight)
{
    auto& g = canvas.graphics();
    const auto studWidth = nutWidth * 0.38f;
    const auto studHeight = nutHeight * 0.9f;

    // Threaded stud standing up out of the nut.
    const juce::Rectangle<float> stud (nutTopCentre.x - studWidth * 0.5f, nutTopCentre.y - studHeight, studWidth, studHeight + 1.0f);
    juce::Path studPath;
    studPath.addRoundedRectangle (stud, studWidth * 0.18f);
    canvas.softShadow (studPath, { 1.0f, 1.5f }, 2.0f, juce::Colours::black.withAlpha (0.6f));
    juce::ColourGradient studShade (juce::Colour (0xff55585a), stud.getX(), 0.0f, juce::Colour (0xff2c2d2e), stud.getRight(), 0.0f, false);
    studShade.addColour (0.3, juce::Colour (0xffc9cac8));
    g.setGradientFill (studShade);
    g.fillPath (studPath);
    // Thread grooves 0.8 high repeat every 2.2, leaving 1.4 of lit metal between them. The loop
    // ends at the nut's top edge, since the stud's last unit is hidden.
    for (auto y = stud.getY() + 1.6f; y < stud.getBottom() - 1.0f; y += 2.2f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (stud.getX(), y, stud.getWidth(), 0.8f);
    }

    // The nut: a wide lit front flat between two narrower flats turning away.
    const juce::Rectangle<float> nut (nutTopCentre.x - nutWidth * 0.5f, nutTopCentre.y, nutWidth, nutHeight);
    juce::Path nutPath;
    nutPath.addRoundedRectangle (nut, nutHeight * 0.12f);
    canvas.softShadow (nutPath, { 1.2f, 2.0f }, 2.5f, juce::Colours::black.withAlpha (0.7f));

    const auto side = nutWidth * 0.25f;
    const juce::Colour flats[] = { juce::Colour (0xff6c6e6e), juce::Colour (0xffb3b4b1), juce::Colour (0xff3f4141) };
    // Four edges bound three flats, hence edges[i + 1] in the loop. For a nut 20 wide they lie 0,
    // 5, 15 and 20 from its left side, so the front flat is 10 wide and the others 5, the
    // proportions of a hexagon seen face on.
    const float edges[] = { nut.getX(), nut.getX() + side, nut.getRight() - side, nut.getRight() };
    g.saveState();
    // The flats are plain rectangles; this clip gives them the nut's rounded corners.
    g.reduceClipRegion (nutPath);
    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> flat (edges[i], nut.getY(), edges[i + 1] - edges[i], nut.getHeight());
        juce::ColourGradient shade (flats[i].brighter (0.25f), 0.0f, flat.getY(), flats[i].darker (0.35f), 0.0f, flat.getBottom(), false);
        g.setGradientFill (shade);
        g.fillRect (flat);
    }
    // Chamfered corners show as darker arcs at the top and bottom of each flat.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRect (nut.withHeight (nutHeight * 0.12f));
    g.fillRect (nut.withTop (nut.getBottom() - nutHeight * 0.12f));
    g.restoreState();

    // Comes after restoreState because shadeAndBevel sets its own clip and then strokes an outline
    // that must reach past the nut's edge.
    shadeAndBevel (canvas, nutPath, 0.6f, 0.25f, 0.5f);
}
} // namespace parts
