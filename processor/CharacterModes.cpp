/*
 * Holds the per-Character tables and turns the user's gain, hysteresis and Character settings into
 * smoother targets. The lookups clamp the mode, so an index outside 0 to 2 reads the nearest
 * entry. The two drive functions then turn the resulting drive into a pair of linear gains.
 */
#include "processor/CharacterModes.h"

#include <algorithm>
#include <cmath>

namespace
{
int clampMode (int mode) noexcept
{
    return std::clamp (mode, 0, numCharacterModes - 1);
}

// The c each Character's core moves toward at full hysteresis, and the make-up in dB that
// keeps the level steady along the way, at amounts 0, 0.1, ..., 1.
const ModeCurve modeCurves[numCharacterModes] = {
    { 0.55f, { 0.0f, -0.1571f, -0.3104f, -0.4612f, -0.61f, -0.7568f, -0.9014f, -1.0433f, -1.1815f, -1.3153f, -1.4437f } },
    { 0.16f, { 0.0f, -0.1436f, -0.2922f, -0.4474f, -0.611f, -0.7847f, -0.9694f, -1.1638f, -1.3611f, -1.5487f, -1.7104f } },
    { 0.7f, { 0.0f, -0.1369f, -0.2773f, -0.421f, -0.567f, -0.7145f, -0.8623f, -1.0092f, -1.1538f, -1.2946f, -1.4307f } },
};

const int profileIndices[numCharacterModes] = { 0, 3, 4 };
const float trimsDb[numCharacterModes] = { -1.5f, 0.0f, -0.15f };
const float makeupSlopes[numCharacterModes] = { 1.0f, 0.0f, 1.5f };

// The second Character's transformer saturates early, so its amount rises slowly at first.
constexpr int curvedAmountMode = 1;
} // namespace

int profileIndexForMode (int mode) noexcept { return profileIndices[clampMode (mode)]; }

ModeCurve modeCurveTable (int mode) noexcept { return modeCurves[clampMode (mode)]; }

float modeTrimDb (int mode) noexcept { return trimsDb[clampMode (mode)]; }

float hysteresisMakeupDb (float h, int mode) noexcept
{
    // At h = 1 this gives -1 dB for mode 0 and -1.5 dB for mode 2.
    return (2.0f - h) * -makeupSlopes[clampMode (mode)] * h;
}

float hysteresisMakeupDbCurved (float x) noexcept
{
    // At x = 0.5, the most the curved Character reaches, this gives (-1.667 - 8.333) * 0.5 = -5
    // dB.
    return (-1.6666666f - 16.666666f * x) * x;
}

EngineTargets engineTargetsFor (float inputGainDb, float outputGainDb, float hysteresisPercent, int mode) noexcept
{
    auto h = std::clamp (hysteresisPercent * 0.01f, 0.0f, 1.0f);
    auto makeupDb = 0.0f;

    if (mode == curvedAmountMode)
    {
        // 50 % becomes 0.5 * 0.354 = 0.177 and 100 % becomes 0.5, so this Character's drive stops
        // at 1.25.
        h = 0.5f * std::pow (h, 1.5f);
        makeupDb = hysteresisMakeupDbCurved (h);
    }
    else
    {
        makeupDb = hysteresisMakeupDb (h, mode);
    }

    EngineTargets targets;
    targets.inputDb = inputGainDb - 8.4f;
    targets.outputDb = outputGainDb + variantMakeupDb + modeTrimDb (mode) + makeupDb;
    targets.drive = std::clamp (0.5f * h + 1.0f, 0.0f, 1.5f);
    targets.amount = std::clamp (h, 0.0f, 1.0f);
    return targets;
}

// Drive 1 gives about 0.82 and drive 1.5 about 1.24.
float driveGainFor (float drive) noexcept
{
    return std::pow (10.0f, 0.3575f * drive - 0.4437f);
}

// Falls as the drive gain rises: about 1.04 at drive 1 and 0.80 at 1.5.
float outputCompensationFor (float drive) noexcept
{
    return std::pow (10.0f, -0.2279f * drive + 0.2466f);
}
