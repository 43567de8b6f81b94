/*
 * Builds surface colours as functions of position. Each factory returns a lambda that layers noise
 * at different stretches and strengths around a base brightness, then tints the result through
 * rgb, which limits the channels. The lambdas keep no changing state, and the pitch parameters are
 * captured by value, so a material stays usable after its factory returns.
 */
#include "Materials.h"

#include "Noise.h"

#include <cmath>

namespace materials
{
namespace
{
juce::Colour rgb (float r, float g, float b)
{
    // Channels arrive on a 0 to 255 scale and may overshoot, as the highlights in copperWinding
    // do, so each is limited after scaling.
    return juce::Colour::fromFloatRGBA (juce::jlimit (0.0f, 1.0f, r / 255.0f),
                                        juce::jlimit (0.0f, 1.0f, g / 255.0f),
                                        juce::jlimit (0.0f, 1.0f, b / 255.0f),
                                        1.0f);
}

float smoothStep (float edge0, float edge1, float x)
{
    // The edges must differ, or this divides by zero. Edges 0.45 and 0.8 with x 0.625 give t 0.5
    // and a result of 0.5; outside the edges the result is flat 0 or 1.
    const auto t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

Material blackAnodisedPlate()
{
    return [] (float x, float y)
    {
        // Brushed along x: stretched noise gives long, faint streaks.
        const auto streak = noise::fractal (x * 0.04f, y * 1.1f, 11u, 2) - 0.5f;
        const auto cloud = noise::fractal (x * 0.012f, y * 0.02f, 12u, 2) - 0.5f;
        const auto v = 21.0f + streak * 7.0f + cloud * 6.0f;
        return rgb (v, v * 0.97f, v * 0.94f);
    };
}

Material hammeredChassis()
{
    return [] (float x, float y)
    {
        const auto dimple = noise::fractal (x * 0.22f, y * 0.22f, 21u, 2) - 0.5f;
        const auto cloud = noise::fractal (x * 0.01f, y * 0.01f, 22u, 2) - 0.5f;
        const auto v = 33.0f + dimple * 14.0f + cloud * 8.0f;
        return rgb (v * 1.02f, v * 0.97f, v * 0.9f);
    };
}

Material wornSteel()
{
    return [] (float x, float y)
    {
        const auto tone = noise::fractal (x * 0.03f, y * 0.045f, 31u, 3);
        const auto brush = noise::fractal (x * 0.05f, y * 0.9f, 32u, 2) - 0.5f;
        auto r = 104.0f + tone * 52.0f + brush * 16.0f;
        auto g = r * 1.0f;
        auto b = r * 0.99f;

        // Worn patches where the plating has dulled and darkened.
        const auto wear = smoothStep (0.45f, 0.8f, noise::fractal (x * 0.07f, y * 0.09f, 33u, 4));
        // Full wear moves a channel 40% of the way to the dull tone, so red 150 becomes 121.2.
        // Rust is blended afterwards and therefore also shows on worn patches.
        r += (78.0f - r) * wear * 0.4f;
        g += (72.0f - g) * wear * 0.4f;
        b += (64.0f - b) * wear * 0.4f;

        // Sparse rust freckles.
        const auto rust = smoothStep (0.72f, 0.9f, noise::fractal (x * 0.35f, y * 0.35f, 34u, 2)) * 0.45f;
        r += (128.0f - r) * rust;
        g += (76.0f - g) * rust;
        b += (42.0f - b) * rust;
        return rgb (r, g, b);
    };
}

Material brushedCopper()
{
    return [] (float x, float y)
    {
        // Noise changes quickly along x and slowly along y, so these streaks run along y, across
        // the direction used for the black plate.
        const auto streak = noise::fractal (x * 1.0f, y * 0.04f, 41u, 2) - 0.5f;
        const auto cloud = noise::fractal (x * 0.04f, y * 0.03f, 42u, 3);
        const auto tarnish = smoothStep (0.45f, 0.85f, noise::fractal (x * 0.1f, y * 0.08f, 43u, 3));
        const auto v = 0.84f + (cloud - 0.5f) * 0.22f + streak * 0.1f - tarnish * 0.14f;
        return rgb (206.0f * v, 122.0f * v, 76.0f * v);
    };
}

Material copperWinding (float turnPitch)
{
    return [turnPitch] (float x, float y)
    {
        const auto turn = y / turnPitch;
        // Floor, unlike a plain cast, keeps across within 0 to 1 for negative y too: turn -0.25
        // gives index -1 and across 0.75. The pitch must not be zero.
        const auto index = (int) std::floor (turn);
        const auto across = turn - (float) index;

        // Each turn of wire is a small cylinder lit from above.
        const auto round = std::sin (juce::MathConstants<float>::pi * across);
        // The sixth power narrows the highlight to a thin line just past the middle of the turn.
        // There red comes to about 264 before rgb limits it, while the edges of a turn fall to
        // roughly 0.36 brightness.
        const auto lit = std::pow (juce::jmax (0.0f, std::sin (juce::MathConstants<float>::pi * (across * 0.9f + 0.02f))), 6.0f);
        const auto lay = noise::value (x * 0.06f, (float) index * 1.7f, 51u) - 0.5f;
        const auto v = 0.36f + 0.64f * round + lay * 0.12f;
        return rgb (196.0f * v + 70.0f * lit, 110.0f * v + 60.0f * lit, 60.0f * v + 46.0f * lit);
    };
}

Material laminatedCore (float sheetPitch)
{
    return [sheetPitch] (float x, float y)
    {
        const auto sheet = y / sheetPitch;
        const auto index = (int) std::floor (sheet);
        const auto across = sheet - (float) index;
        // Depends on the sheet's index alone, so a sheet keeps one tone along its whole length and
        // differs from its neighbours.
        const auto tone = (noise::lattice (index, 7, 61u) - 0.5f) * 16.0f;
        const auto brush = (noise::fractal (x * 0.08f, y * 1.2f, 62u, 2) - 0.5f) * 10.0f;
        // With a pitch of 10, the first 1.2 units of a sheet are brightened and those beyond 8
        // darkened, which draws the gap before the next sheet.
        const auto edge = across > 0.8f ? 0.55f : (across < 0.12f ? 1.12f : 1.0f);
        const auto v = (82.0f + tone + brush) * edge;
        return rgb (v * 0.95f, v, v * 1.07f);
    };
}

Material creamBobbin()
{
    return [] (float x, float y)
    {
        const auto age = noise::fractal (x * 0.05f, y * 0.05f, 71u, 3) - 0.5f;
        const auto fibre = noise::fractal (x * 0.6f, y * 0.15f, 72u, 2) - 0.5f;
        // Age weighs most on blue, so darker areas also turn yellower: age -0.2 takes 4 from red
        // but 6 from blue.
        return rgb (224.0f + age * 20.0f + fibre * 6.0f, 208.0f + age * 22.0f + fibre * 6.0f, 170.0f + age * 30.0f + fibre * 5.0f);
    };
}
} // namespace materials
