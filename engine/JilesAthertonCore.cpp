#include "engine/JilesAthertonCore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <iterator>
#include <type_traits>
#include <utility>

namespace
{
// coth(x) - 1/x = sum of c_n x^(2n-1), c_n = 2^(2n) B_2n / (2n)!, for n = 1..10.
constexpr double seriesCoefficients[10] {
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

// The same series differentiated term by term: (2n - 1) c_n x^(2n-2).
constexpr double derivativeSeriesCoefficients[10] {
    1.0 * seriesCoefficients[0],  3.0 * seriesCoefficients[1],  5.0 * seriesCoefficients[2],
    7.0 * seriesCoefficients[3],  9.0 * seriesCoefficients[4],  11.0 * seriesCoefficients[5],
    13.0 * seriesCoefficients[6], 15.0 * seriesCoefficients[7], 17.0 * seriesCoefficients[8],
    19.0 * seriesCoefficients[9],
};

constexpr double seriesLimit = 0.3;
constexpr double asymptoteLimit = 20.0;

// 2^(j/64), j = 0..63, correctly rounded.
constexpr double exp2Table[64] {
    0x1.0000000000000p+0, 0x1.02c9a3e778061p+0, 0x1.059b0d3158574p+0, 0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0, 0x1.0e3ec32d3d1a2p+0, 0x1.11301d0125b51p+0, 0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0, 0x1.1a35beb6fcb75p+0, 0x1.1d4873168b9aap+0, 0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0, 0x1.26b4565e27cddp+0, 0x1.29e9df51fdee1p+0, 0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0, 0x1.33c08b26416ffp+0, 0x1.371a7373aa9cbp+0, 0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0, 0x1.4160a21f72e2ap+0, 0x1.44e086061892dp+0, 0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0, 0x1.4f9b2769d2ca7p+0, 0x1.5342b569d4f82p+0, 0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0, 0x1.5e76f15ad2148p+0, 0x1.6247eb03a5585p+0, 0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0, 0x1.6dfb23c651a2fp+0, 0x1.71f75e8ec5f74p+0, 0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0, 0x1.7e2f336cf4e62p+0, 0x1.82589994cce13p+0, 0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0, 0x1.8f1ae99157736p+0, 0x1.93737b0cdc5e5p+0, 0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0, 0x1.a0c667b5de565p+0, 0x1.a5503b23e255dp+0, 0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0, 0x1.b33a2b84f15fbp+0, 0x1.b7f76f2fb5e47p+0, 0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0, 0x1.c67f12e57d14bp+0, 0x1.cb720dcef9069p+0, 0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0, 0x1.da9e603db3285p+0, 0x1.dfc97337b9b5fp+0, 0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0, 0x1.efa1bee615a27p+0, 0x1.f50765b6e4540p+0, 0x1.fa7c1819e90d8p+0,
};

// Two doubles side by side, one per core of a stereo pair, so that the two solves' chains of
// dependent operations advance together. Each lane gets exactly the operations a lone double
// gets, so a pair's results match one core's bit for bit; where the lanes could part at a
// condition, both sides are computed and each lane selects its own.
using DoublePair = double __attribute__ ((vector_size (16)));
using MaskPair = decltype (DoublePair {} < DoublePair {});

template <typename V>
struct Lanes;

template <>
struct Lanes<double>
{
    using Mask = bool;
    static constexpr int count = 1;
    static double splat (double x) noexcept { return x; }
    static double get (double v, int) noexcept { return v; }
    static bool isSet (bool m, int) noexcept { return m; }
    static void set (double& v, int, double x) noexcept { v = x; }
    static bool any (bool m) noexcept { return m; }
    static bool empty() noexcept { return false; }
    static bool full() noexcept { return true; }
    static bool all (bool m) noexcept { return m; }
    static bool unset (bool m) noexcept { return ! m; }
    static bool same (bool a, bool b) noexcept { return a == b; }
    static double magnitude (double v) noexcept { return std::abs (v); }
    static double select (bool m, double a, double b) noexcept { return m ? a : b; }
};

template <>
struct Lanes<DoublePair>
{
    using Mask = MaskPair;
    static constexpr int count = 2;
    static DoublePair splat (double x) noexcept { return DoublePair { x, x }; }
    static double get (DoublePair v, int lane) noexcept { return v[lane]; }
    // One bit per lane, from the lanes' sign bits: a mask's lanes are all ones or all zeros.
    static int bits (MaskPair m) noexcept { return _mm_movemask_pd ((__m128d) m); }
    static bool isSet (MaskPair m, int lane) noexcept { return ((bits (m) >> lane) & 1) != 0; }
    static void set (DoublePair& v, int lane, double x) noexcept { v[lane] = x; }
    static bool any (MaskPair m) noexcept { return bits (m) != 0; }
    static MaskPair empty() noexcept { return MaskPair {}; }
    static MaskPair full() noexcept { return MaskPair { -1, -1 }; }
    static bool all (MaskPair m) noexcept { return bits (m) == 3; }
    // Masks hold all ones or all zeros per lane; SSE2 has no 64-bit equality compare.
    static MaskPair unset (MaskPair m) noexcept { return ~m; }
    static MaskPair same (MaskPair a, MaskPair b) noexcept { return ~(a ^ b); }

    static DoublePair magnitude (DoublePair v) noexcept
    {
        const MaskPair allButSign { INT64_MAX, INT64_MAX };
        return (DoublePair) ((MaskPair) v & allButSign);
    }

    static DoublePair select (MaskPair m, DoublePair a, DoublePair b) noexcept { return m ? a : b; }
};

// The central difference's two neighbours of a pair's two iterates, evaluated side by side.
using DoubleQuad = double __attribute__ ((vector_size (32)));
using MaskQuad = decltype (DoubleQuad {} < DoubleQuad {});

template <>
struct Lanes<DoubleQuad>
{
    using Mask = MaskQuad;
    static DoubleQuad splat (double x) noexcept { return DoubleQuad { x, x, x, x }; }
    static bool all (MaskQuad m) noexcept { return (m[0] & m[1] & m[2] & m[3]) != 0; }
    static bool any (MaskQuad m) noexcept { return (m[0] | m[1] | m[2] | m[3]) != 0; }
    static MaskQuad unset (MaskQuad m) noexcept { return ~m; }

    static DoubleQuad magnitude (DoubleQuad v) noexcept
    {
        const MaskQuad allButSign { INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX };
        return (DoubleQuad) ((MaskQuad) v & allButSign);
    }

    static DoubleQuad select (MaskQuad m, DoubleQuad a, DoubleQuad b) noexcept { return m ? a : b; }
};

template <typename V>
using MaskOf = typename Lanes<V>::Mask;

template <typename V>
V magnitude (V v) noexcept
{
    return Lanes<V>::magnitude (v);
}

template <typename V>
V select (MaskOf<V> m, V a, V b) noexcept
{
    return Lanes<V>::select (m, a, b);
}

// As std::max: the first argument unless the second is larger.
template <typename V>
V larger (V a, V b) noexcept
{
    return select<V> (a < b, b, a);
}

// 2^(k/64) for the k that the rounding shifter left in the low mantissa bits of shifted.
inline double twoToTheKOver64 (double shifted) noexcept
{
    std::int64_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
    const auto k = (std::int32_t) shiftedBits;
    std::uint64_t scaleBits;
    std::memcpy (&scaleBits, &exp2Table[k & 63], sizeof scaleBits);
    scaleBits += (std::uint64_t) (std::int64_t) (k >> 6) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return scale;
}

inline DoublePair twoToTheKOver64 (DoublePair shifted) noexcept
{
    return DoublePair { twoToTheKOver64 (shifted[0]), twoToTheKOver64 (shifted[1]) };
}

inline DoubleQuad twoToTheKOver64 (DoubleQuad shifted) noexcept
{
    return DoubleQuad { twoToTheKOver64 (shifted[0]), twoToTheKOver64 (shifted[1]), twoToTheKOver64 (shifted[2]),
                        twoToTheKOver64 (shifted[3]) };
}

// e^t for -64 <= t <= 0, within about one unit in the last place: t = (k + r) ln2 / 64 with
// 2^(k/64) from the table and e^r from a short series (|r| <= ln2 / 128). The library's exp
// is a call that cannot be inlined into the slope evaluations, and it costs more.
template <typename V>
V expOfNonPositive (V t) noexcept
{
    constexpr double sixtyFourOverLn2 = 0x1.71547652b82fep+6;
    constexpr double ln2Over64High = 0x1.62e42fec00000p-7; // trailing zeros: k times it is exact
    constexpr double ln2Over64Low = 0x1.d1cf79abc9e3bp-38;
    constexpr double roundingShifter = 0x1.8p52;

    const V shifted = t * sixtyFourOverLn2 + roundingShifter;
    const V kd = shifted - roundingShifter;
    const V r = (t - kd * ln2Over64High) - kd * ln2Over64Low;

    const V r2 = r * r;
    const V poly = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * ((1.0 / 24.0) + r * (1.0 / 120.0)));
    return twoToTheKOver64 (shifted) * poly;
}

// A polynomial in y in Estrin's order: a shorter chain of dependent operations than Horner's
// rule, which matters because every Newton iteration waits for it.
template <typename V>
V polynomial9 (const double (&a)[10], V y) noexcept
{
    const V y2 = y * y;
    const V y4 = y2 * y2;
    const V y8 = y4 * y4;
    const V low = (a[0] + a[1] * y) + (a[2] + a[3] * y) * y2;
    const V high = (a[4] + a[5] * y) + (a[6] + a[7] * y) * y2;
    return (low + high * y4) + (a[8] + a[9] * y) * y8;
}

template <typename V>
V polynomial8 (const double (&a)[9], V y) noexcept
{
    const V y2 = y * y;
    const V y4 = y2 * y2;
    const V low = (a[0] + a[1] * y) + (a[2] + a[3] * y) * y2;
    const V high = (a[4] + a[5] * y) + (a[6] + a[7] * y) * y2;
    return (low + high * y4) + a[8] * (y4 * y4);
}

// L''(x) / x near 0: the derivative series differentiated once more, (2n - 1)(2n - 2) c_n x^(2n-4).
constexpr double secondDerivativeSeriesCoefficients[9] {
    3.0 * 2.0 * seriesCoefficients[1],   5.0 * 4.0 * seriesCoefficients[2],   7.0 * 6.0 * seriesCoefficients[3],
    9.0 * 8.0 * seriesCoefficients[4],   11.0 * 10.0 * seriesCoefficients[5], 13.0 * 12.0 * seriesCoefficients[6],
    15.0 * 14.0 * seriesCoefficients[7], 17.0 * 16.0 * seriesCoefficients[8], 19.0 * 18.0 * seriesCoefficients[9],
};

// L'''(x) near 0: (2n - 1)(2n - 2)(2n - 3) c_n x^(2n-4).
constexpr double thirdDerivativeSeriesCoefficients[9] {
    3.0 * 2.0 * 1.0 * seriesCoefficients[1],    5.0 * 4.0 * 3.0 * seriesCoefficients[2],
    7.0 * 6.0 * 5.0 * seriesCoefficients[3],    9.0 * 8.0 * 7.0 * seriesCoefficients[4],
    11.0 * 10.0 * 9.0 * seriesCoefficients[5],  13.0 * 12.0 * 11.0 * seriesCoefficients[6],
    15.0 * 14.0 * 13.0 * seriesCoefficients[7], 17.0 * 16.0 * 15.0 * seriesCoefficients[8],
    19.0 * 18.0 * 17.0 * seriesCoefficients[9],
};

template <typename V>
struct LangevinValues
{
    V value;            // L(x) = coth(x) - 1/x
    V derivative;       // L'(x) = 1/x^2 - 1/sinh^2(x)
    V secondDerivative; // L''(x) = 2 coth(x) / sinh^2(x) - 2/x^3
    V thirdDerivative;  // L'''(x) = 6/x^4 - 2 (2 coth^2(x) + 1/sinh^2(x)) / sinh^2(x)
};

// All four from one exponential: with e = exp(-2|x|), coth|x| = (1 + e) / (1 - e) and
// 1/sinh^2 x = 4e / (1 - e)^2. Near 0, where coth x - 1/x cancels, the series instead, and
// deep in saturation, where e vanishes, the asymptote. Lanes select their own form without a
// branch, except that the four series polynomials, as dear as the exponential form, are only
// computed when some lane is near 0: loud signals spend most of their time away from it.
template <typename V>
[[gnu::always_inline]] inline LangevinValues<V> langevinSeries (V x) noexcept
{
    const V x2 = x * x;
    return { x * polynomial9 (seriesCoefficients, x2), polynomial9 (derivativeSeriesCoefficients, x2),
             x * polynomial8 (secondDerivativeSeriesCoefficients, x2), polynomial8 (thirdDerivativeSeriesCoefficients, x2) };
}

template <typename V>
[[gnu::always_inline]] inline LangevinValues<V> langevinValues (V x) noexcept
{
    const V ax = magnitude (x);
    const MaskOf<V> nearZero = ax < seriesLimit;
    if (Lanes<V>::all (nearZero))
        return langevinSeries (x);

    // 1/x and 1/(1 - e) from one division: the Newton iteration waits for both.
    const V e = expOfNonPositive (-2.0 * ax);
    const V oneMinusE = 1.0 - e;
    const V q = 1.0 / (ax * oneMinusE);
    const V inverseX = oneMinusE * q;
    const V inverseX2 = inverseX * inverseX;
    const V g = ax * q;
    const V cschSquared = 4.0 * e * (g * g);
    const V coth = (1.0 + e) * g;

    const MaskOf<V> exponential = ax <= asymptoteLimit;
    const V value = select<V> (exponential, coth - inverseX, 1.0 - inverseX);
    const V derivative = select<V> (exponential, inverseX2 - cschSquared, inverseX2);
    const V secondDerivative = select<V> (exponential, 2.0 * (coth * cschSquared - inverseX2 * inverseX), -2.0 * inverseX2 * inverseX);
    const V sixOverX4 = 6.0 * (inverseX2 * inverseX2);
    const V thirdDerivative = select<V> (exponential, sixOverX4 - 2.0 * cschSquared * (2.0 * (coth * coth) + cschSquared), sixOverX4);

    const MaskOf<V> negative = x < 0.0;
    const LangevinValues<V> away { select<V> (negative, -value, value), derivative,
                                   select<V> (negative, -secondDerivative, secondDerivative), thirdDerivative };
    if (! Lanes<V>::any (nearZero))
        return away;

    const LangevinValues<V> series = langevinSeries (x);
    return { select<V> (nearZero, series.value, away.value), select<V> (nearZero, series.derivative, away.derivative),
             select<V> (nearZero, series.secondDerivative, away.secondDerivative),
             select<V> (nearZero, series.thirdDerivative, away.thirdDerivative) };
}

// The core's parameters as the slope uses them, converted once per step.
template <typename V>
struct SlopeParameters
{
    V ms, alpha, inverseA, k, oneMinusC, reversibleScale, fieldScale;
};

SlopeParameters<double> slopeParametersOf (const JilesAthertonCore& core) noexcept
{
    const double alpha = core.alpha;
    const double inverseA = 1.0 / (double) core.a;
    return { core.ms, alpha, inverseA, core.k, 1.0 - (double) core.c, (double) core.c * (double) (core.ms / core.a), alpha * inverseA };
}

// dM/dH = u / (1 - alpha u) with u = rev + (1 - c) delta / den, as one fraction:
// u / v = (rev den + (1 - c) delta) / (den - alpha (rev den + (1 - c) delta)). Without an
// irreversible part den is 1. |v| < 1e-12 becomes v = +1e-12 as before.
// With it, d(dM/dH)/dM = (numerator' denominator - numerator denominator') / denominator^2,
// whose numerator is carried as slopeChange, so that Newton's iteration needs no further
// evaluations and callers can combine everything over one division.
template <typename V>
struct SlopeFraction
{
    V numerator;
    V denominator;
    V slopeChange;
    V curvature;             // the same for the second derivative: d^2(dM/dH)/dM^2 times denominator^3
    V delta;                 // Man - M: where it changes sign the slope has a kink
    V deltaChange;           // d(Man - M)/dM
    MaskOf<V> irreversible;  // the irreversible part takes part: d (Man - M) > 0

    V value() const noexcept { return numerator / denominator; }
};

template <typename V>
[[gnu::always_inline]] inline SlopeFraction<V> slopeFraction (const SlopeParameters<V>& p, V mag, V field, V d) noexcept
{
    const LangevinValues<V> l = langevinValues<V> ((p.alpha * mag + field) * p.inverseA);
    const V delta = p.ms * l.value - mag;
    const V deltaChange = p.ms * l.derivative * p.fieldScale - 1.0;
    const V reversible = p.reversibleScale * l.derivative;
    const V reversibleChange = p.reversibleScale * l.secondDerivative * p.fieldScale;

    const V denUnclamped = d * p.k - p.alpha * delta;
    const MaskOf<V> denTiny = magnitude (denUnclamped) < 1e-8;
    const V denIrreversible = select<V> (denTiny, select<V> (denUnclamped >= 0.0, Lanes<V>::splat (1e-8), Lanes<V>::splat (-1e-8)), denUnclamped);
    const V denChangeIrreversible = select<V> (denTiny, Lanes<V>::splat (0.0), -p.alpha * deltaChange);

    const MaskOf<V> irreversible = d * delta > 0.0;
    const V den = select<V> (irreversible, denIrreversible, Lanes<V>::splat (1.0));
    const V denChange = select<V> (irreversible, denChangeIrreversible, Lanes<V>::splat (0.0));
    const V numerator = select<V> (irreversible, reversible * den + p.oneMinusC * delta, reversible);
    const V numeratorChange = select<V> (irreversible, reversibleChange * den + reversible * denChange + p.oneMinusC * deltaChange,
                                         reversibleChange);

    const V vUnclamped = den - p.alpha * numerator;
    const MaskOf<V> vTiny = magnitude (vUnclamped) < 1e-12 * magnitude (den);
    const V v = select<V> (vTiny, 1e-12 * den, vUnclamped);
    const V vChange = select<V> (vTiny, 1e-12 * denChange, denChange - p.alpha * numeratorChange);

    const V fieldScaleSquared = p.fieldScale * p.fieldScale;
    const V deltaCurvature = p.ms * l.secondDerivative * fieldScaleSquared;
    const V reversibleCurvature = p.reversibleScale * l.thirdDerivative * fieldScaleSquared;
    const V denCurvature = select<V> (irreversible & Lanes<V>::unset (denTiny), -p.alpha * deltaCurvature, Lanes<V>::splat (0.0));
    const V numeratorCurvature = select<V> (irreversible,
                                            reversibleCurvature * den + 2.0 * reversibleChange * denChange + reversible * denCurvature
                                                + p.oneMinusC * deltaCurvature,
                                            reversibleCurvature);
    const V vCurvature = select<V> (vTiny, 1e-12 * denCurvature, denCurvature - p.alpha * numeratorCurvature);

    const V slopeChange = numeratorChange * v - numerator * vChange;
    const V curvature = (numeratorCurvature * v - numerator * vCurvature) * v - 2.0 * slopeChange * vChange;
    return { numerator, v, slopeChange, curvature, delta, deltaChange, irreversible };
}

double slopeAt (const SlopeParameters<double>& p, double mag, double field, double d) noexcept
{
    return slopeFraction (p, mag, field, d).value();
}

bool isFinite (double v) noexcept
{
    return std::isfinite (v);
}

// Farther from `from` than one step may move M.
bool fartherThanAStep (double magnetisation, double from, double ms) noexcept
{
    return std::abs (magnetisation - from) > JilesAthertonCore::maxStepChange * ms;
}
} // namespace

double langevin (double x) noexcept
{
    return langevinValues (x).value;
}

double langevinDerivative (double x) noexcept
{
    return langevinValues (x).derivative;
}

double JilesAthertonCore::slope (double mag, double field, int d) const noexcept
{
    return slopeAt (slopeParametersOf (*this), mag, field, (double) d);
}

// Newton's iteration for the implicit step of one core, or of two side by side (a lane each),
// every lane iterating until it has finished. The derivative of the slope comes with the slope
// itself, so an iteration costs one evaluation. Where the slope has a kink within reach of an
// iterate, or the iteration runs long, whether the step counts as solved can hinge on how the
// derivative is taken; such a step is marked doubtful and solved again with the central
// difference the model is defined with, so that it is judged the same way.
template <typename V>
struct JilesAthertonCore::NewtonLanes
{
    using Mask = MaskOf<V>;
    static constexpr int count = Lanes<V>::count;

    // What one core brings to its lane. The model's iteration starts from M extrapolated from
    // the last two samples; the solve with the slope's own derivative starts from an explicit
    // Euler step instead, which lands nearer the root and saves one iteration in four or five.
    struct Start : SlopeParameters<double>
    {
        double m, hn, deltaH, d, f0, kinkWeight, tolerance, maxIterations, extrapolated, eulerStep;

        Start (const JilesAthertonCore& core, double field) noexcept
            : SlopeParameters<double> (slopeParametersOf (core)),
              m (core.m),
              hn (field),
              deltaH (field - core.h),
              d (core.directionTo (field)),
              f0 ((core.cachedDirection == (int) d) ? core.cachedSlope : slopeAt (*this, core.m, core.h, d)),
              kinkWeight (0.5 * oneMinusC / k),
              tolerance (core.tolerance),
              maxIterations (core.maxIterations),
              extrapolated (2.0 * core.m - core.mPrev),
              eulerStep (core.m + f0 * deltaH)
        {
        }

        // The root lies near the Euler step; this far from the extrapolation the solve would end
        // doubtful and be done again as the model's own.
        bool eulerStepFarFromExtrapolation() const noexcept { return fartherThanAStep (eulerStep, extrapolated, ms); }
    };

    // Such a solve is the model's own from the start.
    static bool solvedAsTheModelsOwn (const Start (&starts)[count]) noexcept
    {
        return std::all_of (std::begin (starts), std::end (starts), [] (const Start& s) { return s.eulerStepFarFromExtrapolation(); });
    }

    static V lanesOf (const Start (&starts)[count], double Start::*member) noexcept
    {
        V v {};
        for (int lane = 0; lane < count; ++lane)
            Lanes<V>::set (v, lane, starts[lane].*member);
        return v;
    }

    NewtonLanes (const Start (&starts)[count], bool useCentralDifference) noexcept
        : p { lanesOf (starts, &Start::ms),        lanesOf (starts, &Start::alpha),     lanesOf (starts, &Start::inverseA),
              lanesOf (starts, &Start::k),         lanesOf (starts, &Start::oneMinusC), lanesOf (starts, &Start::reversibleScale),
              lanesOf (starts, &Start::fieldScale) },
          m (lanesOf (starts, &Start::m)),
          hn (lanesOf (starts, &Start::hn)),
          deltaH (lanesOf (starts, &Start::deltaH)),
          d (lanesOf (starts, &Start::d)),
          f0 (lanesOf (starts, &Start::f0)),
          kinkWeight (lanesOf (starts, &Start::kinkWeight)),
          tolerance (lanesOf (starts, &Start::tolerance)),
          maxIterations (lanesOf (starts, &Start::maxIterations)),
          extrapolated (lanesOf (starts, &Start::extrapolated)),
          mag (lanesOf (starts, useCentralDifference ? &Start::extrapolated : &Start::eulerStep)),
          centralDifference (useCentralDifference)
    {
        for (int lane = 0; lane < count; ++lane)
            eulerStepFar[lane] = starts[lane].eulerStepFarFromExtrapolation();
    }

    void run() noexcept
    {
        if (! centralDifference)
            iterate<true>();
        while (Lanes<V>::any (runningLanes()))
            iterate<false>();
    }

    NewtonResult outcome (int lane) const noexcept
    {
        const bool converged = Lanes<V>::isSet (finished, lane);
        const double solution = Lanes<V>::get (mag, lane);
        // From an extrapolation farther from the root than a step may move M, the model's own
        // iteration can miss this root or settle on another, far away: judged from there again.
        // So is a lane whose Euler step lay that far: alone it is solved so from the start.
        const bool farFromExtrapolation
            = fartherThanAStep (solution, Lanes<V>::get (extrapolated, lane), Lanes<V>::get (p.ms, lane)) || eulerStepFar[lane];
        // A central-difference solve is the model's own: its verdict stands.
        return { solution, Lanes<V>::get (slopeAtSolution, lane), converged,
                 ! centralDifference && (Lanes<V>::isSet (doubtful, lane) || ! converged || farFromExtrapolation) };
    }

private:
    // The first iteration of a solve with the slope's own derivatives is Halley's: with the
    // second derivative too its error shrinks with the cube of the start's, which saves an
    // iteration wherever the Euler step lands far enough from the root to need a third.
    template <bool halley>
    void iterate() noexcept
    {
        const Mask active = runningLanes();
        const int index = iteration++;
        const V i = Lanes<V>::splat ((double) index);
        const V delta = larger (Lanes<V>::splat (1.0), magnitude (mag) * 1e-8);
        SlopeFraction<V> here = slopeFraction (p, mag, hn, d);
        Mask straightSided = Lanes<V>::full();
        if (centralDifference)
        {
            const Neighbours neighbours = neighboursAt (delta);
            here.slopeChange = (neighbours.above - neighbours.below) * (0.5 / delta) * (here.denominator * here.denominator);
            straightSided = Lanes<V>::same (neighbours.aboveIrreversible, neighbours.belowIrreversible);
        }
        else
        {
            // The one-sided derivatives differ by about (1 - c) |dDelta/dM| / k; it matters
            // only as far as the field change weighs it.
            const Mask nearKink = magnitude (here.delta) <= kinkReach * magnitude (here.deltaChange) * delta;
            doubtful = doubtful | (active & nearKink & (kinkWeight * magnitude (deltaH * here.deltaChange) > kinkJacobianShift));
        }

        // The residual times the slope's denominator, and the Jacobian times its square, so
        // that the update takes a single division.
        const V v = here.denominator;
        const V residualScaled = (mag - m) * v - 0.5 * (here.numerator + f0 * v) * deltaH;
        const V vSquared = v * v;
        const V jacobianUnclamped = vSquared - 0.5 * deltaH * here.slopeChange;
        const V jacobianScaled = select<V> (magnitude (jacobianUnclamped) < 1e-15 * vSquared, 1e-15 * vSquared, jacobianUnclamped);

        V update;
        if constexpr (halley)
        {
            // Where the second-order term is not small against the first, Newton's step.
            const V correction = 0.25 * deltaH * residualScaled * here.curvature;
            const V jacobianSquared = jacobianScaled * jacobianScaled;
            const V denominator = select<V> (magnitude (correction) < 0.5 * jacobianSquared, jacobianSquared + correction, jacobianSquared);
            update = -residualScaled * jacobianScaled * v / denominator;
            // Newton's error constant |R''| / 2|R'| here, for judging the next (Newton's) update.
            newtonErrorNumerator = magnitude (deltaH * here.curvature);
            newtonErrorDenominator = 4.0 * magnitude (jacobianScaled * v);
        }
        else
        {
            update = -residualScaled * v / jacobianScaled;
        }
        mag = select<V> (active, mag + update, mag);

        // Relative to the larger of the new and the old M: the residual carries the old one's
        // rounding, so a step that falls towards 0 cannot get closer than that, and an update at
        // that floor would otherwise count as a failed solve.
        const V tolerated = larger (larger (magnitude (mag), magnitude (m)), Lanes<V>::splat (1.0)) * tolerance;
        const V size = magnitude (update);
        // Masks that come from calls are named first: the scalar lane's masks are bools, and its
        // '&' must stay bitwise, so that no lane takes a branch.
        const Mask sameSide = Lanes<V>::same (here.irreversible, previousIrreversible);
        const Mask negligible = nextUpdateIsNegligible (index, size, tolerated);
        const Mask settled = (i > 0.0) & (i + 1.0 < maxIterations) & straightSided & sameSide & (size < delta) & negligible;
        const Mask done = active & ((size < tolerated) | settled);

        // So small a last update leaves the slope's first-order change exact to rounding.
        slopeAtSolution = select<V> (done, (here.numerator * v + update * here.slopeChange) / vSquared, slopeAtSolution);
        doubtful = doubtful | (done & (i >= (double) trustedIterations));
        finished = finished | done;
        previousUpdate = size;
        previousIrreversible = here.irreversible;
    }

    // Once near the root, Newton's next update is about K u^2: after Halley's iteration K is known
    // from it, after Newton's u / u(previous)^2 tells it. When that next update, with a margin of
    // a thousand, is below the tolerance, the iteration that would only confirm it is skipped:
    // it could not move M by more than the tolerance.
    Mask nextUpdateIsNegligible (int index, V size, V tolerated) const noexcept
    {
        const Mask shrinking = size < 1e-2 * previousUpdate;
        if (index == 1 && ! centralDifference)
            return shrinking & (newtonErrorNumerator * size * size < 1e-3 * tolerated * newtonErrorDenominator);
        return shrinking & (size * size * size < 1e-3 * tolerated * previousUpdate * previousUpdate);
    }

    struct Neighbours
    {
        V above, below;
        Mask aboveIrreversible, belowIrreversible;
    };

    // The slope at M + delta and M - delta; a pair's four evaluations run as one.
    Neighbours neighboursAt (V delta) const noexcept
    {
        if constexpr (std::is_same_v<V, DoublePair>)
        {
            const auto both = [] (DoublePair v) { return __builtin_shufflevector (v, v, 0, 1, 0, 1); };
            const SlopeParameters<DoubleQuad> quad { both (p.ms),        both (p.alpha),           both (p.inverseA),  both (p.k),
                                                     both (p.oneMinusC), both (p.reversibleScale), both (p.fieldScale) };
            const DoubleQuad at = __builtin_shufflevector (mag + delta, mag - delta, 0, 1, 2, 3);
            const SlopeFraction<DoubleQuad> s = slopeFraction (quad, at, both (hn), both (d));
            const DoubleQuad value = s.value();
            return { __builtin_shufflevector (value, value, 0, 1), __builtin_shufflevector (value, value, 2, 3),
                     __builtin_shufflevector (s.irreversible, s.irreversible, 0, 1),
                     __builtin_shufflevector (s.irreversible, s.irreversible, 2, 3) };
        }
        else
        {
            const SlopeFraction<V> above = slopeFraction (p, mag + delta, hn, d);
            const SlopeFraction<V> below = slopeFraction (p, mag - delta, hn, d);
            return { above.value(), below.value(), above.irreversible, below.irreversible };
        }
    }

    Mask runningLanes() const noexcept
    {
        const Mask unfinished = Lanes<V>::unset (finished);
        const Mask iterationsLeft = Lanes<V>::splat ((double) iteration) < maxIterations;
        return unfinished & iterationsLeft;
    }

    const SlopeParameters<V> p;
    const V m, hn, deltaH, d, f0, kinkWeight, tolerance, maxIterations, extrapolated;
    V mag;
    const bool centralDifference;
    bool eulerStepFar[count] {};
    int iteration = 0;
    V previousUpdate {}, slopeAtSolution {}, newtonErrorNumerator {}, newtonErrorDenominator {};
    Mask previousIrreversible = Lanes<V>::empty(), finished = Lanes<V>::empty(), doubtful = Lanes<V>::empty();
};

JilesAthertonCore::NewtonResult JilesAthertonCore::solve (double hn, bool centralDifference) const noexcept
{
    using Lane = NewtonLanes<double>;
    const Lane::Start starts[] { { *this, hn } };
    const auto solveAs = [&starts] (bool centralDifference)
    {
        Lane lane (starts, centralDifference);
        lane.run();
        return lane.outcome (0);
    };
    // Two calls, so that each kind of solve is compiled for itself.
    return (centralDifference || Lane::solvedAsTheModelsOwn (starts)) ? solveAs (true) : solveAs (false);
}

bool JilesAthertonCore::takeSolution (NewtonResult result, double hn) noexcept
{
    if (result.doubtful)
        result = solve (hn, true);

    const double mag = result.magnetisation;
    const double limit = 1.1 * (double) ms;
    direction = directionTo (hn);
    hNew = hn;
    mNew = (mag > limit) ? limit : (mag < -limit ? -limit : mag);
    pendingSlope = result.slopeAtSolution;
    pendingSlopeKnown = result.converged && mNew == mag;
    return result.converged && isFinite (mag) && ! fartherThanAStep (mag, m, ms);
}

bool JilesAthertonCore::newtonStep (double hn) noexcept
{
    if (fieldHoldsStill (hn))
        return holdStill();
    return takeSolution (solve (hn, false), hn);
}

// With the field unchanged the step's equation is M - m = 0: the core stays where it is. Digital
// silence and held fields take this path on every sample.
bool JilesAthertonCore::holdStill() noexcept
{
    direction = directionTo (h);
    hNew = h;
    mNew = m;
    pendingSlope = cachedSlope;
    pendingSlopeKnown = cachedDirection == direction;
    return isFinite (m);
}

bool JilesAthertonCore::fieldHoldsStill (double hn) const noexcept
{
    return hn == h;
}

int JilesAthertonCore::directionTo (double hn) const noexcept
{
    // Without a branch: a noisy field turns round unpredictably.
    return 2 * (int) (hn - h >= 0.0) - 1;
}

bool JilesAthertonCore::needsSubSteps (bool solved) const noexcept
{
    return ! solved || alwaysSubStep;
}

double JilesAthertonCore::finishStep (bool solved, double hn) noexcept
{
    if (needsSubSteps (solved))
        subStep (hn);
    return mNew;
}

// Equal sub-steps of the field change, each a full step. Loud, fast fields otherwise leave the
// core stuck at its clamp, or several dB off the converged solution at the host rate.
void JilesAthertonCore::subStep (double hn) noexcept
{
    JilesAthertonCore sub = *this;
    for (int i = 1; i <= failureSubSteps; ++i)
    {
        sub.newtonStep (subStepField (hn, i));
        sub.commit();
    }
    adoptSubSteps (sub, hn);
}

double JilesAthertonCore::subStepField (double hn, int i) const noexcept
{
    return (i == failureSubSteps) ? hn : h + (hn - h) * i / failureSubSteps;
}

void JilesAthertonCore::adoptSubSteps (const JilesAthertonCore& sub, double hn) noexcept
{
    direction = directionTo (hn);
    hNew = hn;
    mNew = sub.m;
    pendingSlope = sub.cachedSlope;
    pendingSlopeKnown = true;
}

namespace
{
const bool avxAvailable = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

std::atomic<bool> avxAllowed { true };

// Compiles the whole of f, every call it makes inlined, a second time for processors with AVX:
// its three-operand instructions spare the register copies that SSE2's two-operand ones need.
// Neither the operations nor their order change, so neither do the results.
template <typename F>
[[gnu::target ("avx"), gnu::flatten]] auto withAvx (const F& f) noexcept
{
    return f();
}

template <typename F>
auto withFastestInstructions (const F& f) noexcept
{
    return (avxAvailable && avxAllowed.load (std::memory_order_relaxed)) ? withAvx (f) : f();
}
} // namespace

bool JilesAthertonCore::allowAvx (bool allowed) noexcept
{
    avxAllowed.store (allowed, std::memory_order_relaxed);
    return allowed && avxAvailable;
}

double JilesAthertonCore::step (double hn) noexcept
{
    // A held field takes no solve: not worth the way into the fastest build.
    if (fieldHoldsStill (hn))
        return stepWithSubSteps (hn);
    return withFastestInstructions ([this, hn] { return stepWithSubSteps (hn); });
}

double JilesAthertonCore::stepWithSubSteps (double hn) noexcept
{
    return finishStep (newtonStep (hn), hn);
}

void JilesAthertonCore::stepPair (JilesAthertonCore& first, double firstField, JilesAthertonCore& second, double secondField) noexcept
{
    // Both held, as in silence: no solve either.
    if (first.fieldHoldsStill (firstField) && second.fieldHoldsStill (secondField))
    {
        first.stepWithSubSteps (firstField);
        second.stepWithSubSteps (secondField);
        return;
    }
    withFastestInstructions ([&] { stepPairWithSubSteps (first, firstField, second, secondField); });
}

void JilesAthertonCore::stepPairWithSubSteps (JilesAthertonCore& first, double firstField, JilesAthertonCore& second,
                                              double secondField) noexcept
{
    const auto solved = newtonStepPair (first, firstField, second, secondField);
    if (first.needsSubSteps (solved.first) && second.needsSubSteps (solved.second))
    {
        subStepPair (first, firstField, second, secondField);
        return;
    }
    first.finishStep (solved.first, firstField);
    second.finishStep (solved.second, secondField);
}

std::pair<bool, bool> JilesAthertonCore::newtonStepPair (JilesAthertonCore& first, double firstField,
                                                         JilesAthertonCore& second, double secondField) noexcept
{
    // A core whose field holds still needs no solve: no lane to share.
    if (first.fieldHoldsStill (firstField) || second.fieldHoldsStill (secondField))
        return { first.newtonStep (firstField), second.newtonStep (secondField) };

    using Pair = NewtonLanes<DoublePair>;
    const Pair::Start starts[] { { first, firstField }, { second, secondField } };
    const auto solvePair = [&starts] (bool centralDifference)
    {
        Pair lanes (starts, centralDifference);
        lanes.run();
        return std::pair<NewtonResult, NewtonResult> { lanes.outcome (0), lanes.outcome (1) };
    };

    auto results = Pair::solvedAsTheModelsOwn (starts) ? solvePair (true) : solvePair (false);
    // Both doubtful (as when both channels play the same): solved again side by side.
    if (results.first.doubtful && results.second.doubtful)
        results = solvePair (true);
    return { first.takeSolution (results.first, firstField), second.takeSolution (results.second, secondField) };
}

void JilesAthertonCore::subStepPair (JilesAthertonCore& first, double firstField, JilesAthertonCore& second, double secondField) noexcept
{
    JilesAthertonCore firstSub = first, secondSub = second;
    for (int i = 1; i <= failureSubSteps; ++i)
    {
        newtonStepPair (firstSub, first.subStepField (firstField, i), secondSub, second.subStepField (secondField, i));
        firstSub.commit();
        secondSub.commit();
    }
    first.adoptSubSteps (firstSub, firstField);
    second.adoptSubSteps (secondSub, secondField);
}

void JilesAthertonCore::commit() noexcept
{
    mPrev = m;
    m = mNew;
    h = hNew;
    cachedSlope = pendingSlopeKnown ? pendingSlope : slope (m, h, direction);
    cachedDirection = direction;
    pendingSlopeKnown = false;
}

void JilesAthertonCore::clearHistory() noexcept
{
    m = mNew = mPrev = h = 0.0;
    cachedSlope = 0.0;
    cachedDirection = 0;
    direction = 1;
    pendingSlopeKnown = false;
}
