#include "engine/JilesAthertonCore.h"
#include "engine/TransformerProfile.h"
#include "ReferenceJilesAthertonCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
JilesAthertonCore makeCore (const TransformerProfile& p)
{
    JilesAthertonCore core;
    core.ms = p.ms;
    core.a = p.a;
    core.alpha = p.alpha;
    core.k = p.k;
    core.c = p.c;
    return core;
}

std::vector<double> runSteps (JilesAthertonCore& core, const std::vector<double>& fields)
{
    std::vector<double> result;
    for (double field : fields)
    {
        result.push_back (core.step (field));
        core.commit();
    }
    return result;
}

std::vector<double> sineField (double amplitude, int samplesPerPeriod, int periods)
{
    std::vector<double> fields;
    for (int i = 0; i < samplesPerPeriod * periods; ++i)
        fields.push_back (amplitude * std::sin (6.283185307179586 * i / samplesPerPeriod));
    return fields;
}
} // namespace

TEST (JilesAthertonCore, SlopeAtTheOriginIsTheReversibleInitialSusceptibility)
{
    const auto core = makeCore (makeTransformerProfile (0));
    // r = c Ms / (3 a) from the constants as stored, Ms / a formed in single precision.
    const double r = (double) 0.85f * (double) (550000.0f / 30.0f) / 3.0;
    EXPECT_NEAR (r, 5194.4, 0.1);
    EXPECT_NEAR (core.slope (0.0, 0.0, +1), r / (1.0 - (double) 1e-4f * r), 1e-9 * r);
    EXPECT_NEAR (core.slope (0.0, 0.0, +1), 10809.25, 0.01);
}

TEST (JilesAthertonCore, LangevinFormsMeetAtTheirRangeBoundaries)
{
    for (double boundary : { 0.3, -0.3, 20.0, -20.0 })
    {
        // One side of each boundary takes the neighbouring form.
        const double inside = std::nextafter (boundary, 0.0);
        const double outside = std::nextafter (boundary, 2.0 * boundary);
        for (double other : { inside, outside })
        {
            EXPECT_NEAR (langevin (boundary), langevin (other), 2e-15) << boundary;
            EXPECT_NEAR (langevinDerivative (boundary), langevinDerivative (other), 2e-14) << boundary;
        }
    }
}

TEST (JilesAthertonCore, LangevinMatchesItsClosedFormAwayFromTheBoundaries)
{
    for (double x : { 1e-6, 0.05, 0.29, 0.31, 1.0, 5.0, 19.0, 25.0, 300.0 })
    {
        const double coth = std::cosh (x) / std::sinh (x);
        EXPECT_NEAR (langevin (x), coth - 1.0 / x, 1e-12 + 1e-13 / (x * x)) << x;
        EXPECT_NEAR (langevin (-x), -langevin (x), 0.0) << x;
        const double sinhX = std::sinh (x);
        EXPECT_NEAR (langevinDerivative (x), 1.0 / (x * x) - 1.0 / (sinhX * sinhX), 1e-9 / (x * x)) << x;
    }
    EXPECT_EQ (langevin (0.0), 0.0);
    EXPECT_DOUBLE_EQ (langevinDerivative (0.0), 1.0 / 3.0);
}

TEST (JilesAthertonCore, OnAReversalTheSlopeIsPurelyReversible)
{
    auto core = makeCore (makeTransformerProfile (0));
    // Below the anhysteretic curve: rising sweeps are irreversible, falling ones are not.
    const double mag = 1000.0, field = 50.0;
    auto stiffer = core;
    stiffer.k = 1e6f;
    EXPECT_EQ (core.slope (mag, field, -1), stiffer.slope (mag, field, -1));
    EXPECT_NE (core.slope (mag, field, +1), stiffer.slope (mag, field, +1));
}

TEST (JilesAthertonCore, StepAtTheAcceptedFieldReturnsTheAcceptedMagnetisation)
{
    for (int index : { 0, 3, 4 })
    {
        auto core = makeCore (makeTransformerProfile (index));
        runSteps (core, { 10.0, 40.0, 90.0, 60.0 });
        ASSERT_NE (core.m, 0.0);
        EXPECT_NEAR (core.step (core.h), core.m, 1e-9 * std::abs (core.m)) << index;
    }
}

TEST (JilesAthertonCore, MagnetisationNeverExceedsTheClampHoweverLargeTheField)
{
    for (int index : { 0, 3, 4 })
    {
        auto core = makeCore (makeTransformerProfile (index));
        const double limit = 1.1 * (double) core.ms;
        for (double field : { 1e3, 1e6, 1e9, -1e9, 1e12, -1e12, 0.0, 5e8 })
        {
            const double m = core.step (field);
            core.commit();
            EXPECT_LE (std::abs (m), limit) << index << " " << field;
        }
    }
}

TEST (JilesAthertonCore, LossTermIsOddAndZeroAtRest)
{
    EXPECT_EQ (lossTerm (0.00144, 0.02, 0.0), 0.0);
    for (double x : { 1e-9, 0.01, 1.0, 250.0, 1e6 })
    {
        EXPECT_EQ (lossTerm (0.00144, 0.02, -x), -lossTerm (0.00144, 0.02, x)) << x;
        EXPECT_GT (lossTerm (0.00144, 0.02, x), 0.0) << x;
    }
    EXPECT_DOUBLE_EQ (lossTerm (0.5, 0.0, 4.0), 2.0);
    EXPECT_NEAR (lossTerm (0.0, 3.0, 4.0), 6.0, 1e-12);
}

TEST (JilesAthertonCore, ClearedCoreRepeatsItselfBitForBit)
{
    auto core = makeCore (makeTransformerProfile (3));
    const auto fields = sineField (300.0, 200, 3);
    const auto first = runSteps (core, fields);
    core.clearHistory();
    EXPECT_EQ (core.m, 0.0);
    EXPECT_EQ (core.cachedDirection, 0);
    EXPECT_EQ (core.direction, 1);
    EXPECT_EQ (runSteps (core, fields), first);
}

TEST (JilesAthertonCore, ASweepTracesAHysteresisLoop)
{
    auto core = makeCore (makeTransformerProfile (0));
    const auto m = runSteps (core, sineField (200.0, 400, 6));
    // Once settled, rising through H = 0 (sample 2000) the magnetisation lags below the value
    // on the falling branch (sample 2200): the remanence of a real core, odd-symmetric.
    EXPECT_LT (m[2000], 0.0);
    EXPECT_GT (m[2200], 0.0);
    EXPECT_NEAR (m[2000], -m[2200], 5e-2 * std::abs (m[2200]));
}

// A 9.6 kHz field of 500 A/m at 192 kHz: the steps that leave saturation through the zero
// crossing are more than one Newton solve can be trusted with.
TEST (JilesAthertonCore, StepsTooLargeForOneSolveAreRedoneInSubSteps)
{
    auto core = makeCore (makeTransformerProfile (0));
    const auto fields = sineField (500.0, 20, 6);
    runSteps (core, std::vector<double> (fields.begin(), fields.begin() + 100));
    ASSERT_LT (core.m, -0.7 * core.ms);

    int solvedSteps = 0;
    for (int i = 100; i < 110; ++i)
    {
        const double field = fields[(size_t) i];
        auto newtonOnly = core;
        const bool solved = newtonOnly.newtonStep (field);
        auto reference = core;
        reference.alwaysSubStep = true;
        const double subStepped = reference.step (field);

        EXPECT_EQ (core.step (field), solved ? newtonOnly.mNew : subStepped) << i;
        EXPECT_NE (newtonOnly.mNew, subStepped) << i;
        if (i == 100)
        {
            EXPECT_FALSE (solved);
            EXPECT_GT (std::abs (newtonOnly.mNew - subStepped), 0.25 * core.ms) << "far off the converged solution";
        }
        solvedSteps += solved ? 1 : 0;
        core.commit();
    }
    EXPECT_GE (solvedSteps, 5) << "steps Newton can solve stay exactly as solved";
}

// Each step that one solve settles lands where the plainly written model's own solve lands, to
// far below anything audible: the early stop after a predicted update must be earned. Fields
// from gentle to violent, a few or many samples per period, every Langevin range.
TEST (JilesAthertonCore, SolvedStepsLandOnTheReferenceModelsSolution)
{
    for (int index : { 0, 3, 4 })
    {
        for (const auto& [amplitude, samplesPerPeriod] : { std::pair { 3.0, 400 }, { 30.0, 64 }, { 300.0, 16 }, { 30.0, 8 } })
        {
            auto core = makeCore (makeTransformerProfile (index));
            double worst = 0.0;
            int solvedSteps = 0;
            for (double field : sineField (amplitude * core.a, samplesPerPeriod, 3))
            {
                auto trial = core;
                const bool solved = trial.newtonStep (field);

                ReferenceJilesAthertonCore reference { core.ms, core.a, core.alpha, core.k, core.c, core.m, 0.0, core.mPrev,
                                                       core.h, 0.0, core.cachedSlope, core.cachedDirection, core.direction };
                const double expected = reference.step (field);
                if (solved)
                {
                    worst = std::max (worst, std::abs (trial.mNew - expected) / std::max (std::abs (expected), 1.0));
                    ++solvedSteps;
                }
                core.step (field);
                core.commit();
            }
            EXPECT_LT (worst, 1e-12) << index << " amplitude " << amplitude << " at " << samplesPerPeriod;
            EXPECT_GT (solvedSteps, samplesPerPeriod) << index << " amplitude " << amplitude;
        }
    }
}

// The slope kept for the next step comes from the solve itself, not from a fresh evaluation;
// it must still be the slope at the accepted state, across every Langevin range and reversal.
TEST (JilesAthertonCore, CachedSlopeIsTheSlopeAtTheAcceptedState)
{
    for (int index : { 0, 3, 4 })
    {
        auto core = makeCore (makeTransformerProfile (index));
        for (double field : sineField (40.0 * core.a, 64, 4))
        {
            core.step (field);
            core.commit();
            const double fresh = core.slope (core.m, core.h, core.direction);
            ASSERT_EQ (core.cachedDirection, core.direction);
            ASSERT_NEAR (core.cachedSlope, fresh, 1e-9 * std::abs (fresh)) << index << " at H " << field;
        }
    }
}

// A field that stops moving leaves M where it is; the cached slope becomes the rising one, as a
// step of zero length counts as rising.
TEST (JilesAthertonCore, AHeldFieldHoldsTheMagnetisation)
{
    auto core = makeCore (makeTransformerProfile (0));
    const auto fields = sineField (20.0 * core.a, 64, 1);
    runSteps (core, std::vector<double> (fields.begin(), fields.begin() + 40)); // last steps fall
    ASSERT_EQ (core.cachedDirection, -1);

    const double held = core.m;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (core.newtonStep (core.h));
        core.commit();
        EXPECT_EQ (core.m, held);
        EXPECT_EQ (core.cachedDirection, 1);
        EXPECT_EQ (core.cachedSlope, core.slope (core.m, core.h, 1));
    }
    EXPECT_NE (core.slope (core.m, core.h, 1), core.slope (core.m, core.h, -1));
}

// Falling from deep magnetisation to near M = 0, the residual carries rounding of the size of
// the old M: an update of that size is as converged as the solve can get, and must not send
// the step to the sub-step fallback.
TEST (JilesAthertonCore, AStepSolvedToTheRoundingOfItsStartIsSolved)
{
    auto start = makeCore (makeTransformerProfile (0));
    start.m = 155794.88044987869;
    start.mPrev = 186296.15194106408;
    start.h = 15.204411727452493;

    // The field at which the step lands on M = 0.
    double above = -1.0, below = -2.6;
    for (int i = 0; i < 60; ++i)
    {
        auto core = start;
        core.newtonStep (0.5 * (above + below));
        (core.mNew > 0.0 ? above : below) = 0.5 * (above + below);
    }

    int unsolved = 0;
    for (int i = -500; i <= 500; ++i)
    {
        auto core = start;
        unsolved += core.newtonStep (above + i * 2e-7) ? 0 : 1;
        ASSERT_LT (std::abs (core.mNew), 2000.0);
    }
    EXPECT_EQ (unsolved, 0);
}

// A cached slope far steeper than the core's own puts the Euler step farther from the
// extrapolation than a step may move M, while the solution stays within reach of it. Paired
// with an ordinary core, such a core must still be solved exactly as it is alone.
TEST (JilesAthertonCore, APairSolvesACoreWithAFarEulerStepAsItIsSolvedAlone)
{
    struct Case
    {
        double eulerChange, fieldChange, start;
    };
    const Case cases[] { { 400000.0, 2.0, -100000.0 }, { 400000.0, 5.0, 200000.0 }, { 450000.0, 20.0, 50000.0 },
                         { 500000.0, 2.0, 0.0 },       { 500000.0, 5.0, 200000.0 } };
    for (const auto& c : cases)
    {
        JilesAthertonCore steep, ordinary;
        for (auto* core : { &steep, &ordinary })
        {
            core->m = core->mPrev = c.start;
            core->h = 10.0;
            core->cachedDirection = core->direction = 1;
        }
        steep.cachedSlope = c.eulerChange / c.fieldChange;
        ordinary.cachedSlope = ordinary.slope (ordinary.m, ordinary.h, 1);
        auto steepAlone = steep, ordinaryAlone = ordinary;

        JilesAthertonCore::stepPair (steep, 10.0 + c.fieldChange, ordinary, 10.0 + 0.5 * c.fieldChange);
        steepAlone.step (10.0 + c.fieldChange);
        ordinaryAlone.step (10.0 + 0.5 * c.fieldChange);

        EXPECT_EQ (steep.mNew, steepAlone.mNew) << c.eulerChange << " " << c.fieldChange << " " << c.start;
        EXPECT_EQ (ordinary.mNew, ordinaryAlone.mNew) << c.eulerChange << " " << c.fieldChange << " " << c.start;
        EXPECT_LT (std::abs (steep.mNew - c.start), JilesAthertonCore::maxStepChange * steep.ms) << "solved in one step";
    }
}
