/*
 * Turns the output network's component values into filter coefficients and runs the filter one
 * sample at a time. computeOutputFilter chooses between a plain gain, a second-order and a
 * third-order design, and reads the Zobel and zero settings from the filter itself, so those must
 * be set before it is called. The designs are worked out in double and stored as float. A redesign
 * leaves the states s1 to s3 as they are.
 */
#include "engine/ResonantFilter.h"

#include <cmath>

namespace
{
void setCoefficients (ResonantFilter& f, double b0, double b1, double b2, double b3, double a1, double a2, double a3) noexcept
{
    f.b0 = (float) b0;
    f.b1 = (float) b1;
    f.b2 = (float) b2;
    f.b3 = (float) b3;
    f.a1 = (float) a1;
    f.a2 = (float) a2;
    f.a3 = (float) a3;
}

// Bilinear transform (K = 2 fs, no prewarping) of load (1 + tau s) / (d2 s^2 + d1 s + d0).
void designSecondOrder (ResonantFilter& f, double K, double L, double C, double R, double load, double tau) noexcept
{
    const double d2 = L * C * load;
    const double d1 = L + R * C * load;
    const double d0 = R + load;
    const double K2 = K * K;
    // Dividing by N makes the leading denominator coefficient 1, which process() takes for
    // granted. At DC the gain comes to load / (R + load).
    const double N = d2 * K2 + d1 * K + d0;
    setCoefficients (f,
                     load * (1.0 + tau * K) / N,
                     2.0 * load / N,
                     load * (1.0 - tau * K) / N,
                     0.0,
                     2.0 * (d0 - d2 * K2) / N,
                     (d2 * K2 - d1 * K + d0) / N,
                     0.0);
}

// The same circuit with a Zobel network (Rz in series with Cz) across the output node.
void designThirdOrder (ResonantFilter& f, double K, double L, double C, double R, double load, double Rz, double Cz) noexcept
{
    const double e0 = R + load;
    const double e1 = L + R * C * load + R * Rz * Cz + R * Cz * load + load * Rz * Cz;
    const double e2 = L * (C * load + Rz * Cz + Cz * load) + R * C * load * Rz * Cz;
    const double e3 = L * C * load * Rz * Cz;
    const double K2 = K * K;
    const double K3 = K2 * K;
    const double N = e3 * K3 + e2 * K2 + e1 * K + e0;
    const double r = load * Rz * Cz * K;
    setCoefficients (f,
                     (load + r) / N,
                     (3.0 * load + r) / N,
                     (3.0 * load - r) / N,
                     (load - r) / N,
                     (3.0 * e0 + e1 * K - e2 * K2 - 3.0 * e3 * K3) / N,
                     (3.0 * e0 - e1 * K - e2 * K2 + 3.0 * e3 * K3) / N,
                     (e0 - e1 * K + e2 * K2 - e3 * K3) / N);
}
} // namespace

float ResonantFilter::process (float x) noexcept
{
    // The output comes first because each state needs it; then s1 must read the old s2, and s2 the
    // old s3, before they are overwritten.
    const float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y + s3;
    s3 = b3 * x - a3 * y;
    return y;
}

void computeOutputFilter (ResonantFilter& filter, float rate, float L, float C, float R, float load,
                          const TransformerProfile& profile) noexcept
{
    const float f0 = 1.0f / (6.2831855f * std::sqrt (L * C));
    // A resonance this near Nyquist is left out and only the resistive divider remains: equal R
    // and load give a gain of 0.5.
    if (f0 > 0.4f * rate)
    {
        setCoefficients (filter, (double) (load / (R + load)), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
        return;
    }

    const double K = 2.0 * (double) rate;
    if (filter.hasZobel)
    {
        designThirdOrder (filter, K, L, C, R, load, profile.zobelResistance, profile.zobelCapacitance);
        return;
    }

    const double qDenominator = (double) R * C * load + L;
    // This is sqrt(d0 d2) / d1 of the second-order denominator; with R = 0 it reduces to load *
    // sqrt(C / L).
    const double q = (qDenominator > 0.0) ? std::sqrt (((double) load + R) * L * C * load) / qDenominator : 1.0;
    if (q > 5.0)
    {
        // Too resonant to leave undamped: add a Zobel network of the design's own.
        const float rz = std::sqrt (L / C) / 5.0f;
        // With rz a fifth of sqrt(L / C), this works out to 25 C.
        const float cz = L / (rz * rz);
        designThirdOrder (filter, K, L, C, R, load, rz, cz);
        return;
    }

    designSecondOrder (filter, K, L, C, R, load, filter.hasCapacitiveZero ? (double) filter.zeroTimeConstant : 0.0);
}

float effectiveCapacitance (const TransformerProfile& profile, float ratio, bool isInputType) noexcept
{
    float c1 = profile.windingCapacitance[1];
    // A ratio of 2 doubles c1 and 0.5 halves it. Ratios within 0.01 of 1 are kept out because 1 /
    // (ratio - 1) grows without bound there.
    if (! (isInputType || ratio <= 0.0f || std::abs (ratio - 1.0f) < 0.01f))
        c1 *= (ratio > 1.0f) ? (1.0f + 1.0f / (ratio - 1.0f)) : ratio;
    return (c1 + profile.windingCapacitance[0]) + profile.windingCapacitance[2];
}
