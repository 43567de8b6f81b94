#pragma once

#include "engine/TransformerProfile.h"

// The transformer's output network (leakage inductance into winding capacitance, load and an
// optional Zobel network) as a transposed direct form II filter of up to third order.
struct ResonantFilter
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    bool hasZobel = false;
    bool hasCapacitiveZero = false;
    float zeroTimeConstant = 0.0f;

    float process (float x) noexcept;
    void clearState() noexcept { s1 = s2 = s3 = 0.0f; }
};

// Designs filter's coefficients for a source resistance R driving L into C and load.
void computeOutputFilter (ResonantFilter& filter, float rate, float L, float C, float R, float load,
                          const TransformerProfile& profile) noexcept;

// The winding capacitance seen at the output node.
float effectiveCapacitance (const TransformerProfile& profile, float ratio, bool isInputType) noexcept;
