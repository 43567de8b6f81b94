#pragma once

#include "engine/ChannelEngine.h"

// The three Characters ("Mode 1" to "Mode 3"): which transformer each one models, its mode
// curve, and how the parameters become the engines' smoother targets.

enum class ModeSwitchState
{
    Idle,
    FadingToDry,
    Holding,
    FadingToWet
};

inline constexpr int numCharacterModes = 3;

// Fixed level make-up of the transformer model, so that unity settings sound at unity level.
inline constexpr float variantMakeupDb = 14.0f;

int profileIndexForMode (int mode) noexcept;
ModeCurve modeCurveTable (int mode) noexcept;
float modeTrimDb (int mode) noexcept;
float hysteresisMakeupDb (float h, int mode) noexcept;
float hysteresisMakeupDbCurved (float x) noexcept;

// The values the engines' smoothers move to, before the conversion to linear gains. A value
// that came out non-finite is skipped by the caller, so the smoother keeps its old target.
struct EngineTargets
{
    float inputDb = 0.0f;
    float outputDb = 0.0f;
    float drive = 1.0f;  // o: 1 with no hysteresis, up to 1.5
    float amount = 0.0f; // hysteresis amount as the engine takes it, 0..1
};

EngineTargets engineTargetsFor (float inputGainDb, float outputGainDb, float hysteresisPercent, int mode) noexcept;

float driveGainFor (float drive) noexcept;
float outputCompensationFor (float drive) noexcept;
