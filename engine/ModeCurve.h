#pragma once

// How a Character moves the core with the hysteresis amount: the reversibility reached at
// amount 1 (0 or less disables the amount) and the make-up in dB at amounts 0, 0.1, ..., 1.
struct ModeCurve
{
    float targetC = 0.0f;
    float makeupDb[11] {};
};
