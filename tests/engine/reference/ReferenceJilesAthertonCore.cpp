/*
 * Advances the magnetisation m as the applied field h changes. step() works out a proposed state
 * in mNew, hNew and direction without touching m or h, so it can be repeated with other fields for
 * the same sample. commit() then makes the last proposal current and must run before the next
 * sample. It also stores the slope at the new point, which the next step reuses as its starting
 * slope.
 */
#include "ReferenceJilesAthertonCore.h"

#include <algorithm>
#include <cmath>

namespace
{
// coth(x) - 1/x = sum of c_n x^(2n-1), c_n = 2^(2n) B_2n / (2n)!, n = 1..10.
const double bernoulliSeries[10] {
    1.0 / 3.0,
    -1.0 / 45.0,
    2.0 / 945.0,
    -1.0 / 4725.0,
    2.0 / 93555.0,
    -1382.0 / 638512875.0,
    4.0 / 18243225.0,
    -3617.0 / 162820783125.0,
    87734.0 / 38979295480125.0,
    -349222.0 / 1531329465290625.0,
};

double langevin (double x)
{
    // Near zero coth(x) and 1/x are huge and almost cancel, so the series takes over; it also
    // gives 0 at x = 0.
    if (std::abs (x) < 0.3)
    {
        double sum = 0.0;
        for (int n = 9; n >= 0; --n)
            sum = sum * (x * x) + bernoulliSeries[n];
        return sum * x;
    }
    if (std::abs (x) <= 20.0)
        return 1.0 / std::tanh (x) - 1.0 / x;
    return (x > 0.0 ? 1.0 : -1.0) - 1.0 / x;
}

double langevinSlope (double x)
{
    if (std::abs (x) < 0.3)
    {
        // Differentiating term by term brings down the odd exponent, so at x = 0 the slope is 1/3.
        double sum = 0.0;
        for (int n = 9; n >= 0; --n)
            sum = sum * (x * x) + (2 * n + 1) * bernoulliSeries[n];
        return sum;
    }
    if (std::abs (x) <= 20.0)
    {
        const double s = std::sinh (x);
        return 1.0 / (x * x) - 1.0 / (s * s);
    }
    return 1.0 / (x * x);
}
} // namespace

double referenceLossTerm (double eddyCoefficient, double excessCoefficient, double x)
{
    const double sign = x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0);
    return eddyCoefficient * x + excessCoefficient * sign * std::sqrt (std::abs (x) + 1e-12);
}

double ReferenceJilesAthertonCore::slope (double mag, double field, int d) const
{
    const double x = ((double) alpha * mag + field) / (double) a;
    const double delta = (double) ms * langevin (x) - mag;

    // Stays zero while delta points against the field's direction, or M would move against the
    // field.
    double irreversible = 0.0;
    if (d * delta > 0.0)
    {
        double den = d * (double) k - (double) alpha * delta;
        if (std::abs (den) < 1e-8)
            den = den >= 0.0 ? 1e-8 : -1e-8;
        irreversible = (1.0 - (double) c) * delta / den;
    }

    const float msOverA = ms / a;
    const double reversible = (double) c * (double) msOverA * langevinSlope (x);

    const double u = reversible + irreversible;
    double v = 1.0 - (double) alpha * u;
    if (std::abs (v) < 1e-12)
        v = 1e-12;
    // Solves dM/dH = u (1 + alpha dM/dH), the feedback of M into the effective field.
    return u / v;
}

bool ReferenceJilesAthertonCore::newtonStep (double hn)
{
    const double deltaH = hn - h;
    const int d = deltaH >= 0.0 ? 1 : -1;
    // The slope depends on direction, so the cached one serves only if the field keeps its
    // direction; 0 after clearHistory() matches neither.
    const double f0 = cachedDirection == d ? cachedSlope : slope (m, h, d);

    // The first guess repeats the last change: m = 10 after mPrev = 8 starts at 12.
    double mag = 2.0 * m - mPrev;
    bool converged = false;
    for (int iteration = 0; iteration < 8 && ! converged; ++iteration)
    {
        const double residual = (mag - m) - 0.5 * (slope (mag, hn, d) + f0) * deltaH;
        const double delta = std::max (1.0, std::abs (mag) * 1e-8);
        double jacobian = 1.0 - 0.5 * deltaH * (slope (mag + delta, hn, d) - slope (mag - delta, hn, d)) / (2.0 * delta);
        if (std::abs (jacobian) < 1e-15)
            jacobian = 1e-15;

        const double update = -residual / jacobian;
        mag += update;
        // Relative to the larger of the new and the old M: the residual carries the old one's
        // rounding, so a step that falls towards 0 cannot get closer than that.
        converged = std::abs (update) < std::max ({ std::abs (mag), std::abs (m), 1.0 }) * 1e-12;
    }

    // Clamped even when the result is rejected, because the sub-steps in step() ignore the return
    // value.
    const double limit = 1.1 * (double) ms;
    direction = d;
    hNew = hn;
    mNew = mag > limit ? limit : (mag < -limit ? -limit : mag);
    return converged && std::isfinite (mag) && std::abs (mag - m) <= 0.5 * (double) ms;
}

double ReferenceJilesAthertonCore::step (double hn)
{
    if (newtonStep (hn))
        return mNew;

    // The copy commits its sub-steps, leaving this object's m and h at the start of the step.
    ReferenceJilesAthertonCore sub = *this;
    const double deltaH = hn - h;
    for (int i = 1; i <= 16; ++i)
    {
        sub.newtonStep (i == 16 ? hn : h + deltaH * i / 16);
        sub.commit();
    }

    direction = deltaH >= 0.0 ? 1 : -1;
    hNew = hn;
    mNew = sub.m;
    return mNew;
}

void ReferenceJilesAthertonCore::commit()
{
    mPrev = m;
    m = mNew;
    h = hNew;
    cachedSlope = slope (m, h, direction);
    cachedDirection = direction;
}

void ReferenceJilesAthertonCore::clearHistory()
{
    m = mNew = mPrev = h = 0.0;
    cachedSlope = 0.0;
    cachedDirection = 0;
    direction = 1;
}
