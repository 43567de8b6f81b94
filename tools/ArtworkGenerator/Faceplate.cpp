/*
 * Paints the whole panel from back to front onto one Canvas and returns its image. The order is
 * the depth: the chassis covers everything, the plates and their screws lie on it, then come the
 * lamp, the switch and the transformer, and a vignette darkens the finished picture. The drawing
 * functions keep no state between them; they share the geometry constants and the canvas. The
 * bypass look reaches just the lamp and the lever, so two renders at one resolution differ nowhere
 * else before the vignette goes on.
 */
#include "Faceplate.h"

#include "Canvas.h"
#include "Materials.h"
#include "PanelParts.h"

namespace faceplate
{
namespace
{
// The drawing is 600 units square at every resolution; render() divides the pixel side by this to
// get the canvas scale.
constexpr float designSide = 600.0f;

// Panel geometry in design units; the knobs, texts and switches that the editor draws over
// these plates sit where its layout puts them.
const juce::Rectangle<float> headerPlate { 5.0f, 4.0f, 590.0f, 53.0f };
// Starts 3 units below the header plate, which ends at y 57, and itself ends at y 232, clear of
// the transformer frame that begins at 292.
const juce::Rectangle<float> controlPlate { 5.0f, 60.0f, 590.0f, 172.0f };
const juce::Point<float> lampCentre { 552.0f, 106.2f };
// Shares its x with the lamp, which keeps the two in one column.
const juce::Point<float> leverPivot { 552.0f, 175.0f };

void drawChassis (Canvas& canvas)
{
    juce::Path all;
    all.addRectangle (0.0f, 0.0f, designSide, designSide);
    canvas.fillWithMaterial (all, materials::hammeredChassis());
}

void drawPlates (Canvas& canvas)
{
    parts::drawPlate (canvas, headerPlate, 2.5f, materials::blackAnodisedPlate());
    parts::drawPlate (canvas, controlPlate, 3.0f, materials::blackAnodisedPlate());

    // Fixed slot angles: screws are never lined up on a real panel.
    const float headerY[] = { 15.0f, 46.5f };
    const float controlY[] = { 78.5f, 213.5f };
    const float angles[] = { 0.35f, 1.2f, -0.5f, 2.1f, 0.9f, -1.1f, 1.6f, 0.1f };
    // One index runs through both pairs of loops: the header screws take angles 0 to 3 and the
    // control plate's 4 to 7, left edge before right. Another screw needs another angle, or the
    // read runs past the array.
    int next = 0;
    for (auto x : { 16.0f, 584.0f })
        for (auto y : headerY)
            parts::drawScrew (canvas, { x, y }, 4.6f, angles[next++]);
    for (auto x : { 17.2f, 582.8f })
        for (auto y : controlY)
            parts::drawScrew (canvas, { x, y }, 6.2f, angles[next++]);
}

// Lit and unlit lamps have the same shapes and differ in colour and opacity, apart from the halo,
// which exists only when lit.
void drawLamp (Canvas& canvas, bool lit)
{
    auto& g = canvas.graphics();
    const auto c = lampCentre;

    if (lit)
    {
        // Goes down first so that the bezel covers its middle. The end colour is the same red at
        // zero alpha, reached 19 units out, which is also the radius of the ellipse, so the glow
        // ends without a visible rim.
        juce::ColourGradient halo (juce::Colour (0x66ff3a1e), c.x, c.y, juce::Colour (0x00ff3a1e), c.x + 19.0f, c.y, true);
        g.setGradientFill (halo);
        g.fillEllipse (juce::Rectangle<float> (38.0f, 38.0f).withCentre (c));
    }

    // Knurled bezel: a dark seat, a polished ring and an inner lip holding the jewel.
    juce::Path seat;
    // The seat is never filled; it is there to cast the bezel's shadow.
    seat.addEllipse (juce::Rectangle<float> (27.0f, 27.0f).withCentre (c));
    canvas.softShadow (seat, { 0.6f, 1.4f }, 2.2f, juce::Colours::black.withAlpha (0.85f));
    parts::drawDomedDisc (canvas, c, 13.0f, juce::Colour (0xffe4e0d8), juce::Colour (0xff4a4743));
    g.setColour (juce::Colour (0xff1a1817));
    // Each layer is smaller than the one before, so what remains visible of the earlier ones is a
    // set of rings: this dark disc is 21 across and the jewel on top 18.
    g.fillEllipse (juce::Rectangle<float> (21.0f, 21.0f).withCentre (c));
    parts::drawDomedDisc (canvas, c, 10.2f, juce::Colour (0xff8d8a85), juce::Colour (0xff2a2826));

    const auto jewel = juce::Rectangle<float> (18.0f, 18.0f).withCentre (c);
    // Both gradients are radial and centred a little up and left of the lamp. The lit one has a
    // radius of about 14.5, while the jewel's farthest edge is about 10.8 from the gradient's
    // centre, so the dark end colour is approached but not reached.
    juce::ColourGradient glass = lit
        ? juce::ColourGradient (juce::Colour (0xffffe2c4), c.x - 1.0f, c.y - 1.5f, juce::Colour (0xff8c0a08), c.x + 9.0f, c.y + 9.0f, true)
        : juce::ColourGradient (juce::Colour (0xff6a1410), c.x - 2.0f, c.y - 2.5f, juce::Colour (0xff1c0403), c.x + 9.0f, c.y + 9.0f, true);
    glass.addColour (0.35, lit ? juce::Colour (0xffff4a2a) : juce::Colour (0xff4a0b08));
    g.setGradientFill (glass);
    g.fillEllipse (jewel);

    // Facets: alternate wedges catch a little more or less light.
    for (int i = 0; i < 12; ++i)
    {
        juce::Path wedge;
        // 0.5236 is a twelfth of a full turn in radians, so the twelve wedges close the circle.
        // The 0.35 leaves the middle of the jewel free of facets. An even count is needed for the
        // light and dark wedges to alternate across the join as well.
        wedge.addPieSegment (jewel.reduced (1.2f), (float) i * 0.5236f, (float) (i + 1) * 0.5236f, 0.35f);
        g.setColour ((i % 2 == 0 ? juce::Colours::white : juce::Colours::black).withAlpha (lit ? 0.1f : 0.14f));
        g.fillPath (wedge);
    }

    // Gradient and ellipse share a centre up and to the left, the same side as the bright part of
    // the glass. It is painted last so the facets don't cut through it.
    juce::ColourGradient glint (juce::Colours::white.withAlpha (lit ? 0.85f : 0.5f), c.x - 3.5f, c.y - 4.0f,
                                juce::Colours::white.withAlpha (0.0f), c.x - 0.5f, c.y - 1.0f, true);
    g.setGradientFill (glint);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 5.0f).withCentre ({ c.x - 3.5f, c.y - 4.0f }));
}

// Everything up to the dark opening is the same for both positions; leverUp changes the lever
// alone.
void drawToggleSwitch (Canvas& canvas, bool leverUp)
{
    auto& g = canvas.graphics();
    const auto p = leverPivot;

    // Keyed washer, then a hex nut seen along the switch's axis, then the threaded bushing.
    juce::Path washer;
    washer.addEllipse (juce::Rectangle<float> (28.0f, 28.0f).withCentre (p));
    canvas.softShadow (washer, { 0.8f, 1.6f }, 2.5f, juce::Colours::black.withAlpha (0.8f));
    parts::drawDomedDisc (canvas, p, 14.0f, juce::Colour (0xff8a8782), juce::Colour (0xff2f2d2b));

    juce::Path hex;
    for (int i = 0; i < 6; ++i)
    {
        // The extra pi / 6 turns the nut so that corners point straight up and down: i = 1 gives
        // 90 degrees, the lowest corner since y grows downwards, and i = 4 gives 270 degrees, the
        // highest.
        const auto a = juce::MathConstants<float>::pi / 3.0f * (float) i + juce::MathConstants<float>::pi / 6.0f;
        const juce::Point<float> corner { p.x + std::cos (a) * 11.5f, p.y + std::sin (a) * 11.5f };
        if (i == 0)
            hex.startNewSubPath (corner);
        else
            hex.lineTo (corner);
    }
    hex.closeSubPath();
    canvas.softShadow (hex, { 0.6f, 1.2f }, 1.6f, juce::Colours::black.withAlpha (0.7f));
    juce::ColourGradient nutShade (juce::Colour (0xffd6d3cc), p.x - 8.0f, p.y - 9.0f, juce::Colour (0xff44423f), p.x + 8.0f, p.y + 10.0f, false);
    g.setGradientFill (nutShade);
    g.fillPath (hex);
    parts::shadeAndBevel (canvas, hex, 0.7f, 0.3f, 0.5f);
    parts::drawDomedDisc (canvas, p, 6.8f, juce::Colour (0xffbdb9b2), juce::Colour (0xff3a3835));
    g.setColour (juce::Colour (0xff161514));
    // The dark opening the lever comes out of; the lever is drawn over it afterwards.
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (p));

    // Bat-handle lever leaning towards the viewer: narrow at the pivot, a rounded bat at the tip.
    const auto direction = leverUp ? -1.0f : 1.0f;
    // y grows downwards, so up is negative: from the pivot at 175 the tip lands at 155 when up and
    // at 195 when down.
    const juce::Point<float> tip { p.x, p.y + direction * 20.0f };
    juce::Path lever;
    lever.startNewSubPath (p.x - 2.4f, p.y);
    lever.lineTo (tip.x - 3.0f, tip.y);
    lever.lineTo (tip.x + 3.0f, tip.y);
    lever.lineTo (p.x + 2.4f, p.y);
    lever.closeSubPath();
    // Shaft and tip form one path, so they share a single shadow, gradient and outline. The shaft
    // widens from 4.8 units at the pivot to 6 at the tip, where this ellipse is 8.6 across.
    lever.addEllipse (juce::Rectangle<float> (8.6f, 8.6f).withCentre (tip));

    canvas.softShadow (lever, { 2.5f, 3.5f }, 3.0f, juce::Colours::black.withAlpha (0.75f));
    // Both ends have the same y, so the colour changes across the lever only. The 8.6 unit span
    // matches the rounded tip; the narrower shaft shows the middle part of it.
    juce::ColourGradient chrome (juce::Colour (0xff5b5955), p.x - 4.3f, 0.0f, juce::Colour (0xff2a2927), p.x + 4.3f, 0.0f, false);
    chrome.addColour (0.32, juce::Colour (0xfff2efe8));
    chrome.addColour (0.55, juce::Colour (0xff9d9a94));
    g.setGradientFill (chrome);
    g.fillPath (lever);

    juce::ColourGradient ball (juce::Colours::white.withAlpha (0.9f), tip.x - 1.6f, tip.y - 1.8f,
                               juce::Colours::white.withAlpha (0.0f), tip.x + 2.5f, tip.y + 2.0f, true);
    g.setGradientFill (ball);
    g.fillEllipse (juce::Rectangle<float> (8.6f, 8.6f).withCentre (tip));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (lever, juce::PathStrokeType (0.4f));
}

// The transformer sits centred in the lower part of the panel.
void drawTransformer (Canvas& canvas)
{
    auto& g = canvas.graphics();
    // Runs from x 122 to 478, which centres it on 300, half the design side. Nearly every part
    // below is placed from this rectangle, but the bobbin, the solder tabs and the studs have
    // fixed x values that must be moved by hand with it.
    const juce::Rectangle<float> frame { 122.0f, 292.0f, 356.0f, 252.0f };
    // Leaves a steel border 17 units wide; the corner bolts are centred 8.5 units in, in the
    // middle of it.
    const auto window = frame.reduced (17.0f);

    juce::Path silhouette;
    // Copper plates, frame and feet cast one large shadow together. The 36 units added each side
    // cover the copper plates, which stick out by 34, and the second rectangle covers the feet,
    // which stick out by 40.
    silhouette.addRoundedRectangle (frame.expanded (36.0f, 0.0f).withTrimmedTop (8.0f), 6.0f);
    silhouette.addRoundedRectangle (frame.getX() - 40.0f, frame.getBottom() - 4.0f, frame.getWidth() + 80.0f, 32.0f, 4.0f);
    canvas.softShadow (silhouette, { 5.0f, 10.0f }, 16.0f, juce::Colours::black.withAlpha (0.85f));

    // Mounting feet: flanges with a slotted hole each side.
    for (auto side : { -1.0f, 1.0f })
    {
        // Gives feet from 82 to 206 and from 394 to 518, mirrored about 300. Their tops start 4
        // units above the frame's lower edge, and the frame, painted later, hides that overlap.
        const auto x = side < 0 ? frame.getX() - 40.0f : frame.getRight() - 84.0f;
        const juce::Rectangle<float> foot { x, frame.getBottom() - 4.0f, 124.0f, 32.0f };
        juce::Path footPath;
        footPath.addRoundedRectangle (foot, 4.0f);
        canvas.fillWithMaterial (footPath, materials::wornSteel());
        parts::drawScratches (canvas, footPath, 40, side < 0 ? 101 : 102, juce::Colour (0xffe8e8e4));
        parts::shadeAndBevel (canvas, footPath, 1.2f, 0.3f, 0.6f);

        const auto holeCentre = juce::Point<float> (side < 0 ? foot.getX() + 24.0f : foot.getRight() - 24.0f, foot.getCentreY() + 2.0f);
        juce::Path hole;
        hole.addRoundedRectangle (juce::Rectangle<float> (22.0f, 11.0f).withCentre (holeCentre), 5.5f);
        g.setColour (juce::Colour (0xff0c0b0a));
        g.fillPath (hole);
        // Clear at the top and light at the bottom, so the outline shows as an edge catching light
        // on the lower side of the hole.
        juce::ColourGradient lip (juce::Colours::black.withAlpha (0.0f), 0.0f, holeCentre.y - 5.5f,
                                  juce::Colours::white.withAlpha (0.3f), 0.0f, holeCentre.y + 5.5f, false);
        g.setGradientFill (lip);
        g.strokePath (hole, juce::PathStrokeType (1.2f));
    }

    // Copper plates on either side of the stack.
    for (auto x : { frame.getX() - 34.0f, frame.getRight() - 2.0f })
    {
        juce::Path plate;
        // The two plates span 88 to 124 and 476 to 512. Each reaches 2 units into the frame, which
        // is painted over them, so no gap can show at the join.
        plate.addRoundedRectangle (x, frame.getY() + 14.0f, 36.0f, frame.getHeight() - 26.0f, 3.0f);
        canvas.softShadow (plate, { 1.5f, 2.5f }, 3.0f, juce::Colours::black.withAlpha (0.7f));
        canvas.fillWithMaterial (plate, materials::brushedCopper());
        parts::drawScratches (canvas, plate, 12, x < 300.0f ? 104 : 105, juce::Colour (0xffffc9a0));
        parts::shadeAndBevel (canvas, plate, 1.4f, 0.35f, 0.55f);
        for (auto y : { frame.getY() + 34.0f, frame.getBottom() - 30.0f })
            parts::drawDomedDisc (canvas, { x + 18.0f, y }, 4.2f, juce::Colour (0xfff0c09a), juce::Colour (0xff5a2e16));
    }

    // Worn frame around the laminated core.
    juce::Path framePath;
    // Filled as a solid rectangle; the core painted over its middle turns it into a border.
    framePath.addRoundedRectangle (frame, 5.0f);
    canvas.fillWithMaterial (framePath, materials::wornSteel());
    parts::drawScratches (canvas, framePath, 160, 103, juce::Colour (0xffe8e8e4));
    parts::shadeAndBevel (canvas, framePath, 1.5f, 0.3f, 0.6f);

    juce::Path core;
    core.addRoundedRectangle (window, 2.0f);
    canvas.fillWithMaterial (core, materials::laminatedCore (3.6f));
    // The clip keeps the square-cornered fill inside the core's rounded corners. Without the
    // matching restoreState() it would stay on g and cut off everything drawn through it later,
    // such as the tabs that reach past the window.
    g.saveState();
    g.reduceClipRegion (core);
    // A shadow cast by the frame's upper edge: it fades out within 14 units and leaves the rest of
    // the core as it was.
    juce::ColourGradient recess (juce::Colours::black.withAlpha (0.6f), 0.0f, window.getY(),
                                 juce::Colours::black.withAlpha (0.0f), 0.0f, window.getY() + 14.0f, false);
    g.setGradientFill (recess);
    g.fillRect (window);
    g.restoreState();
    // Where the stacked E and I sheets butt together, a faint seam runs down each side.
    for (auto x : { window.getX() + 34.0f, window.getRight() - 34.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillRect (x - 0.6f, window.getY(), 1.2f, window.getHeight());
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (x + 0.6f, window.getY(), 0.8f, window.getHeight());
    }
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (core, juce::PathStrokeType (1.2f));

    // Corner bolts through the frame.
    for (auto x : { frame.getX() + 8.5f, frame.getRight() - 8.5f })
        for (auto y : { frame.getY() + 8.5f, frame.getBottom() - 8.5f })
            parts::drawDomedDisc (canvas, { x, y }, 5.0f, juce::Colour (0xffc4c2bc), juce::Colour (0xff3c3b38));

    // Bobbin: cream flanges above and below, cream cheeks at the sides, the winding between.
    const juce::Rectangle<float> bobbin { 206.0f, window.getY() + 12.0f, 188.0f, window.getHeight() - 24.0f };
    // The bobbin spans x 206 to 394, centred on 300 like the frame, and stops 12 units short of
    // the window above and below.
    juce::Path bobbinPath;
    bobbinPath.addRoundedRectangle (bobbin, 3.0f);
    canvas.softShadow (bobbinPath, { 2.5f, 4.5f }, 6.0f, juce::Colours::black.withAlpha (0.85f));
    canvas.fillWithMaterial (bobbinPath, materials::creamBobbin());
    parts::shadeAndBevel (canvas, bobbinPath, 1.4f, 0.25f, 0.45f);

    // What is left uncovered is the bobbin's visible cream: 9 units at each side and 14 at top and
    // bottom.
    const auto winding = bobbin.reduced (9.0f, 14.0f);
    juce::Path windingPath;
    windingPath.addRoundedRectangle (winding, 2.0f);
    g.setColour (juce::Colour (0xff2a1a10));
    g.fillPath (windingPath);
    canvas.fillWithMaterial (windingPath, materials::copperWinding (3.4f));
    g.saveState();
    g.reduceClipRegion (windingPath);
    // Makes the flat winding look round: dark at both edges, lightest at 30 percent, about x 266,
    // and clear just right of the middle. The light side is on the left, as on the lamp and the
    // nut.
    juce::ColourGradient barrel (juce::Colours::black.withAlpha (0.45f), winding.getX(), 0.0f,
                                 juce::Colours::black.withAlpha (0.5f), winding.getRight(), 0.0f, false);
    barrel.addColour (0.3, juce::Colours::white.withAlpha (0.12f));
    barrel.addColour (0.55, juce::Colours::transparentBlack);
    g.setGradientFill (barrel);
    g.fillRect (winding);
    // The upper flange's shadow, gone after 8 units; the lower flange casts none on the winding.
    juce::ColourGradient underFlange (juce::Colours::black.withAlpha (0.55f), 0.0f, winding.getY(),
                                      juce::Colours::transparentBlack, 0.0f, winding.getY() + 8.0f, false);
    g.setGradientFill (underFlange);
    g.fillRect (winding);
    g.restoreState();
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (windingPath, juce::PathStrokeType (0.8f));

    // Tinned solder tabs standing out of the flanges above and below.
    for (auto x : { 250.0f, 300.0f, 350.0f })
    {
        for (auto top : { true, false })
        {
            // Upper tabs run from y 305 to 323 and lower ones from 513 to 531. Both overlap the
            // bobbin, which spans 321 to 515, by 2 units, so they appear attached to it.
            const juce::Rectangle<float> tab { x - 6.0f, top ? bobbin.getY() - 16.0f : bobbin.getBottom() - 2.0f, 12.0f, 18.0f };
            juce::Path tabPath;
            tabPath.addRoundedRectangle (tab, 2.0f);
            // The hole sits near the outer end of the tab, away from the bobbin.
            const auto holeY = top ? tab.getY() + 5.5f : tab.getBottom() - 5.5f;
            tabPath.addEllipse (juce::Rectangle<float> (4.6f, 4.6f).withCentre ({ x, holeY }));
            // With the even-odd rule, the ellipse inside the tab counts as outside and becomes a
            // hole. It has to be set before the shadow and the fill, so that both leave the hole
            // open.
            tabPath.setUsingNonZeroWinding (false);
            canvas.softShadow (tabPath, { 1.0f, 2.0f }, 2.0f, juce::Colours::black.withAlpha (0.7f));
            juce::ColourGradient tin (juce::Colour (0xffdcdcd6), tab.getX(), 0.0f, juce::Colour (0xff6a6a66), tab.getRight(), 0.0f, false);
            tin.addColour (0.35, juce::Colour (0xfff4f4ee));
            g.setGradientFill (tin);
            g.fillPath (tabPath);
            parts::shadeAndBevel (canvas, tabPath, 0.6f, 0.2f, 0.5f);
        }
    }

    // Placed 122 units either side of the centre line and 16 above the frame's top edge, at y 276.
    for (auto x : { 178.0f, 422.0f })
        parts::drawHexNutOnStud (canvas, { x, frame.getY() - 16.0f }, 30.0f, 17.0f);
}

void drawLight (Canvas& canvas)
{
    auto& g = canvas.graphics();
    // The gradient is centred at (270, 240), up and left of the middle, with a radius of about
    // 474. It stays clear to 60 percent of that, about 285 units, then darkens; the lower right
    // corner, about 488 away, gets the full 0.4.
    juce::ColourGradient vignette (juce::Colours::transparentBlack, designSide * 0.45f, designSide * 0.4f,
                                   juce::Colours::black.withAlpha (0.4f), 0.0f, designSide * 1.05f, true);
    vignette.addColour (0.6, juce::Colours::transparentBlack);
    g.setGradientFill (vignette);
    g.fillRect (0.0f, 0.0f, designSide, designSide);
}
} // namespace

// For the bypassed look, ArtworkSet keeps just the area in bypassPatchArea, so anything drawn
// differently for the two looks has to stay inside it.
juce::Image render (int resolution, BypassLook look)
{
    const auto pixels = side * resolution;
    Canvas canvas (juce::Image::RGB, pixels, pixels, (float) pixels / designSide);
    const auto active = look == BypassLook::active;

    drawChassis (canvas);
    drawPlates (canvas);
    drawLamp (canvas, active);
    drawToggleSwitch (canvas, active);
    drawTransformer (canvas);
    drawLight (canvas);
    // juce::Image is a reference-counted handle, so the pixels outlive the canvas.
    return canvas.image();
}
} // namespace faceplate
