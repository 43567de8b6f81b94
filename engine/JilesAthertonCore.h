#pragma once

#include <cmath>
#include <utility>

// Langevin function L(x) = coth(x) - 1/x and its derivative, accurate across the whole range
// (a series near 0, where coth(x) - 1/x cancels, and the asymptote deep in saturation).
double langevin (double x) noexcept;
double langevinDerivative (double x) noexcept;

// Eddy-current plus excess-loss field for a rate of change of flux density x (T/s). Inline: it
// runs once per model sample, between the field and the core's step.
inline double lossTerm (double eddyCoefficient, double excessCoefficient, double x) noexcept
{
    // sign(x) sqrt(|x| + 1e-12) with the sign copied rather than branched on: noise flips it
    // unpredictably from sample to sample.
    const double excess = (x == 0.0) ? 0.0 : std::copysign (std::sqrt (std::abs (x) + 1e-12), x);
    return eddyCoefficient * x + excessCoefficient * excess;
}

// Magnetisation of a transformer core under the Jiles-Atherton hysteresis model, advanced
// one field sample at a time by an implicit trapezoidal step solved with Newton's method.
struct JilesAthertonCore
{
    float ms = 550000.0f;
    float a = 30.0f;
    float alpha = 1e-4f;
    float k = 50.0f;
    float c = 0.85f;

    double m = 0.0;
    double mNew = 0.0;
    double mPrev = 0.0;
    double h = 0.0;
    double hNew = 0.0;
    double cachedSlope = 0.0;
    int cachedDirection = 0;
    int direction = 1;

    int maxIterations = 8;
    double tolerance = 1e-12;

    // Sub-steps every step instead of only failed ones: gives tests a reference solution.
    bool alwaysSubStep = false;

    static constexpr int failureSubSteps = 16;
    // Largest change of M, as a fraction of Ms, that one trapezoidal step is trusted with.
    static constexpr double maxStepChange = 0.5;

    // dM/dH at magnetisation mag, field field, sweep direction d (+1 rising, -1 falling).
    double slope (double mag, double field, int d) const noexcept;

    // Solves for the magnetisation at field hn without accepting it. A step that one Newton
    // solve cannot be trusted with is redone as sub-steps of the field change.
    double step (double hn) noexcept;
    // Steps two cores at once, each to the very result step gives it: the two solves' chains
    // of dependent operations overlap where one solve would leave the processor waiting.
    static void stepPair (JilesAthertonCore& first, double firstField, JilesAthertonCore& second, double secondField) noexcept;
    // Steps run as AVX instructions where the processor has them (the same operations, so the
    // same results); tests turn that off to compare. True when steps now run as AVX.
    static bool allowAvx (bool allowed) noexcept;
    void commit() noexcept;
    void clearHistory() noexcept;

    // One implicit step as Newton alone solves it (its result in mNew). False when the
    // iterations ended without meeting the stopping rule, gave a non-finite value, or moved M
    // by more than maxStepChange of Ms.
    bool newtonStep (double hn) noexcept;

private:
    struct NewtonResult
    {
        double magnetisation = 0.0;
        double slopeAtSolution = 0.0;
        bool converged = false;
        bool doubtful = false;
    };

    // How many derivative steps away the slope's kink must be (or how little it may shift the
    // Jacobian), and how many iterations a solve may take, for its verdict to stand whichever
    // way the derivative is taken.
    static constexpr double kinkReach = 4.0;
    static constexpr double kinkJacobianShift = 1e-9;
    static constexpr int trustedIterations = 4;

    template <typename V>
    struct NewtonLanes;

    NewtonResult solve (double hn, bool centralDifference) const noexcept;
    // Adopts a solve's result as the step's (solving a doubtful one again); false when the step
    // must be redone in sub-steps.
    bool takeSolution (NewtonResult result, double hn) noexcept;
    // +1 when the field rises (or stays) from h to hn, -1 when it falls.
    int directionTo (double hn) const noexcept;
    bool needsSubSteps (bool solved) const noexcept;
    // A step to hn would leave the field where it is: such a step needs no solve.
    bool fieldHoldsStill (double hn) const noexcept;
    bool holdStill() noexcept;
    double finishStep (bool solved, double hn) noexcept;
    static void stepPairWithSubSteps (JilesAthertonCore& first, double firstField, JilesAthertonCore& second, double secondField) noexcept;
    double stepWithSubSteps (double hn) noexcept;
    static std::pair<bool, bool> newtonStepPair (JilesAthertonCore& first, double firstField,
                                                 JilesAthertonCore& second, double secondField) noexcept;

    // dM/dH at (mNew, hNew) in the step's direction, when the step could tell it without a
    // fresh evaluation: commit then takes it instead of evaluating the slope again.
    double pendingSlope = 0.0;
    bool pendingSlopeKnown = false;

    void subStep (double hn) noexcept;
    static void subStepPair (JilesAthertonCore& first, double firstField, JilesAthertonCore& second, double secondField) noexcept;
    // The field at the end of sub-step i (1..failureSubSteps) of the step to hn.
    double subStepField (double hn, int i) const noexcept;
    void adoptSubSteps (const JilesAthertonCore& sub, double hn) noexcept;
};
