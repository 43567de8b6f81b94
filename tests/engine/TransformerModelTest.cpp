/*
 * Checks the numbers a channel engine derives from a transformer profile and how the model then
 * behaves on signals. The first tests build an engine and read its coefficients directly:
 * coupling, normalising gain, output filter, loss terms and the effect of the hysteresis amount.
 * The later ones run audio through it and look at DC removal, decay into silence, the shape of the
 * magnetisation loop and behaviour under heavy drive. Profiles and switches have to be set before
 * prepare, which computes the coefficients from them.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The coupling is a first-order high-pass with its corner at R / (2 pi L). For the first profile
// that is 150 / (6.2832 * 0.6792) = 35.1 Hz.
double couplingCorner (const ChannelEngine& engine)
{
    return engine.couplingResistance / (twoPi * engine.couplingInductance);
}

// Expected results for one profile, rounded to a few digits, so the tests compare them with
// tolerances. filterGain is the divider load / (source + primary + load) resistance.
struct ProfileFigures
{
    int index;
    double inductance;
    double corner;
    double normalisingGain;
    double filterGain;
};

// Inductance is the core's initial permeability times inductanceFactor. For index 3, chi = 0.7 *
// 750000 / (3 * 80) = 2187.5, and chi / (1 - 1e-4 * chi) + 1 = 2801. Times mu0 and 2000 this gives
// 7.040. The normalising gain is 1 / (5 * 80 * 2801 * mu0) = 0.7103.
const ProfileFigures tableFigures[] {
    { 0, 0.6792, 35.1, 0.4908, 150000.0 / 150169.7 },
    { 3, 7.040, 4.5, 0.7103, 600.0 / 812.0 },
    { 4, 321.1, 0.099, 0.4983, 600.0 / 812.0 },
};

// Takes any profile, also one that is not in the table, and sets it before prepare so that the
// coefficients are computed from it.
std::unique_ptr<ChannelEngine> makeEngineWithProfile (const TransformerProfile& profile, int oversamplingOff, float rate)
{
    auto engine = std::make_unique<ChannelEngine>();
    engine->profile = profile;
    engine->oversamplingOff = oversamplingOff;
    engine->prepare (rate, 256);
    return engine;
}
} // namespace

TEST (TransformerModel, CouplingAndGainsFollowTheProfile)
{
    for (const auto& f : tableFigures)
    {
        auto engine = makeEngine ({ f.index });
        SCOPED_TRACE (engine->profile.name);
        EXPECT_TRUE (engine->adaptiveCoupling);
        EXPECT_TRUE (engine->lossEnabled);
        EXPECT_NEAR (engine->couplingInductance, f.inductance, 5e-4 * f.inductance);
        EXPECT_NEAR (couplingCorner (*engine), f.corner, 0.01 * f.corner);
        EXPECT_NEAR (engine->normalisingGain, f.normalisingGain, 1e-4);
        // The coupling adapts while samples run, so it still equals its base value right after
        // preparation.
        EXPECT_EQ (engine->baseCouplingInductance, engine->couplingInductance);
    }
}

TEST (TransformerModel, OutputFilterIsAPlainGainAtOrdinaryRates)
{
    for (const auto& f : tableFigures)
        for (float rate : { 44100.0f, 48000.0f, 88200.0f, 96000.0f })
            for (int off : { 0, 1 })
            {
                auto engine = makeEngineWithProfile (makeTransformerProfile (f.index), off, rate);
                const auto& filter = engine->resonantFilter;
                EXPECT_TRUE (engine->resonantFilterActive);
                // The highest model rate here is 4 * 96 = 384 kHz, and 0.4 of that is 153.6 kHz.
                // The resonances, about 291 kHz for index 0 and 567 kHz for the others, lie above
                // it, so the filter shrinks to its DC gain.
                EXPECT_NEAR (filter.b0, f.filterGain, 1e-6) << f.index << " " << rate << " " << off;
                EXPECT_EQ (filter.b1, 0.0f);
                EXPECT_EQ (filter.a1, 0.0f);
                EXPECT_EQ (filter.b3, 0.0f);
            }
}

TEST (TransformerModel, FirstProfileGetsItsZobelFilterAbove726kHz)
{
    // Oversampled, the model runs at 768 kHz. The resonance of about 290.6 kHz is now below 0.4 *
    // 768 = 307.2 kHz, so the third-order filter is designed. The limit is crossed at 290.6 / 0.4
    // = 726 kHz.
    auto engine = makeEngineWithProfile (makeTransformerProfile (0), 0, 192000.0f);
    const auto& f = engine->resonantFilter;
    EXPECT_NE (f.b3, 0.0f);
    EXPECT_NE (f.a3, 0.0f);

    // The bilinear transform keeps the circuit's gain at DC and its zero at Nyquist.
    const double dc = ((double) f.b0 + f.b1 + f.b2 + f.b3) / (1.0 + f.a1 + f.a2 + f.a3);
    EXPECT_NEAR (dc, 150000.0 / 150169.7, 1e-5);
    // At Nyquist z is -1, which flips the sign of the odd coefficients, so a zero there makes this
    // alternating sum vanish.
    EXPECT_NEAR ((double) f.b0 - f.b1 + f.b2 - f.b3, 0.0, 1e-5);

    // A step settles to that gain: the filter is stable.
    float y = 0.0f;
    for (int i = 0; i < 2000; ++i)
        y = engine->outputFilter (1.0f);
    EXPECT_NEAR (y, dc, 1e-4);

    // The other profiles resonate higher and stay plain gains at this rate.
    auto neve = makeEngineWithProfile (makeTransformerProfile (3), 0, 192000.0f);
    EXPECT_EQ (neve->resonantFilter.b1, 0.0f);
}

TEST (TransformerModel, ProfileWithoutFilterOrCoreInductanceUsesOnePoleAndFixedCoupling)
{
    TransformerProfile profile;
    // Each zero selects a fallback: without filterInductance the one-pole low-pass is used, and
    // without inductanceFactor the coupling keeps the fixed magnetisingInductance of 10.
    profile.filterInductance = 0.0f;
    profile.inductanceFactor = 0.0f;
    profile.loadResistance = 600.0f;
    profile.leakageInductance = 0.01f;
    auto engine = makeEngineWithProfile (profile, 1, 48000.0f);

    EXPECT_FALSE (engine->resonantFilterActive);
    EXPECT_FALSE (engine->adaptiveCoupling);
    EXPECT_FALSE (engine->lossEnabled) << "the default profile has no loss coefficients";
    // This is about 9549 Hz, below the limit of 0.45 * 48000 = 21600 Hz, so the low-pass is
    // active.
    const double corner = 600.0 / (twoPi * 0.01);
    EXPECT_NEAR (engine->onePoleCoefficient, std::exp (-twoPi * corner / 48000.0), 1e-5);
    EXPECT_EQ (engine->couplingInductance, 10.0f);
    const double tau = 10.0 / 150.0;
    EXPECT_NEAR (engine->couplingCoefficient, tau / (tau + 1.0 / 48000.0), 1e-6);

    // With the corner out of reach the low-pass passes the signal.
    profile.leakageInductance = 1e-5f;
    engine = makeEngineWithProfile (profile, 1, 48000.0f);
    EXPECT_EQ (engine->onePoleCoefficient, 0.0f);
    EXPECT_EQ (engine->outputFilter (0.3f), 0.3f);
}

TEST (TransformerModel, NegativeOrMissingLossCoefficientsSwitchTheLossOff)
{
    TransformerProfile profile = makeTransformerProfile (0);
    profile.eddyLoss = -1.0f;
    // NaN compares false with everything, so the clamp to zero has to be written in a way that
    // catches it along with negative values.
    profile.excessLoss = std::numeric_limits<float>::quiet_NaN();
    auto engine = makeEngineWithProfile (profile, 1, 48000.0f);
    EXPECT_EQ (engine->eddyCoefficient, 0.0);
    EXPECT_EQ (engine->excessCoefficient, 0.0);
    EXPECT_FALSE (engine->lossEnabled);
}

TEST (TransformerModel, HysteresisAmountMovesCoreAndMakeUp)
{
    auto engine = makeEngine ({ 0 });
    auto& curve = engine->modeCurve;
    curve.targetC = 0.55f;
    // A straight line of -0.5 dB per table entry makes the interpolated make-up gains easy to
    // predict.
    for (int i = 0; i <= 10; ++i)
        curve.makeupDb[i] = -0.5f * (float) i;
    const float gainAtZero = engine->normalisingGain;

    engine->applyHysteresisAmount (0.0f);
    EXPECT_EQ (engine->core.c, 0.85f);
    EXPECT_EQ (engine->couplingRatio, 1.0f);
    EXPECT_EQ (engine->makeupGain, 1.0f);

    engine->applyHysteresisAmount (1.0f);
    EXPECT_FLOAT_EQ (engine->core.c, 0.55f);
    // Amount 1 reaches the last table entry, -5 dB.
    EXPECT_FLOAT_EQ (engine->makeupGain, std::pow (10.0f, -5.0f / 20.0f));
    EXPECT_GT (engine->normalisingGain, gainAtZero) << "a less reversible core is quieter";
    EXPECT_GT (engine->couplingRatio, 1.0f);

    engine->applyHysteresisAmount (0.05f);
    // An amount of 0.05 falls halfway between the first two entries, 0 and -0.5 dB, which gives
    // -0.25 dB.
    EXPECT_FLOAT_EQ (engine->makeupGain, std::pow (10.0f, -0.25f / 20.0f));
    // c follows 2x - x * x, so 0.05 covers 0.0975 of the 0.3 between 0.85 and 0.55 and c becomes
    // 0.82075.
    EXPECT_FLOAT_EQ (engine->core.c, 0.85f - (0.1f - 0.0025f) * 0.3f);
    EXPECT_EQ (engine->appliedAmount, 0.05f);

    // A target of 0 switches the curve off, so even an amount of 0.7 must bring back the profile's
    // own values.
    curve.targetC = 0.0f;
    engine->applyHysteresisAmount (0.7f);
    EXPECT_EQ (engine->core.c, 0.85f);
    EXPECT_EQ (engine->makeupGain, 1.0f);
    EXPECT_EQ (engine->normalisingGain, gainAtZero);
}

TEST (TransformerModel, SmoothedAmountIsAppliedSampleBySample)
{
    auto engine = makeEngine ({ 0, 1 });
    engine->modeCurve.targetC = 0.55f;
    engine->setSmoothedTarget (engine->amountRamp, 1.0f);
    std::vector<float> block (480, 0.1f);
    engine->process (block.data(), block.data(), 480);
    // The ramp lasts 20 ms, or 960 samples at 48 kHz without oversampling, so 480 samples bring it
    // halfway.
    EXPECT_NEAR (engine->appliedAmount, 0.5f, 1e-5f);
    EXPECT_LT (engine->core.c, 0.85f);
    EXPECT_GT (engine->core.c, 0.55f);

    block.assign (480, 0.1f);
    engine->process (block.data(), block.data(), 480);
    // Exact equality holds because the last ramp step sets the target itself instead of adding
    // another increment.
    EXPECT_EQ (engine->appliedAmount, 1.0f);
    EXPECT_FLOAT_EQ (engine->core.c, 0.55f);
}

TEST (TransformerModel, DcInputIsBlocked)
{
    // The third core's coupling corner sits at 0.1 Hz, so its DC tail takes longer to go.
    struct Case { int index; int oversamplingOff; int seconds; };
    // The time constant is L / R: 0.6792 / 150 = 4.5 ms for index 0 but 321.1 / 200 = 1.6 s for
    // index 4, hence its seven seconds.
    for (const auto& c : { Case { 0, 0, 2 }, Case { 0, 1, 2 }, Case { 3, 0, 2 }, Case { 3, 1, 2 }, Case { 4, 1, 7 } })
    {
        auto engine = makeEngine ({ c.index, c.oversamplingOff });
        std::vector<float> dc ((size_t) (48000 * c.seconds), 0.5f);
        processInBlocks (*engine, dc);
        EXPECT_LT (std::abs (dc.back()), 1e-4) << c.index << " " << c.oversamplingOff;
    }
}

// The loss correction must see B exactly as it computes it; a rounded copy keeps the
// excess-loss term stirring the core forever after the signal stops.
TEST (TransformerModel, SignalStopsIntoDeepSilence)
{
    for (int index : { 0, 3, 4 })
    {
        auto engine = makeEngine ({ index, 1 });
        auto signal = makeSine (1000.0, 1.0, 48000.0, 48000);
        processInBlocks (*engine, signal);

        std::vector<float> silence (48000 * 10, 0.0f);
        processInBlocks (*engine, silence);
        // The nine seconds before this are left for the coupling and the core to run down.
        const int lastSecond = 48000;
        EXPECT_LT (toDb (peak (silence.data() + silence.size() - lastSecond, lastSecond)), -140.0) << index;
    }
}

TEST (TransformerModel, FiftyHertzLoopIsClosedOddAndCounterClockwiseAndGrowsWithHysteresis)
{
    constexpr int pairsPerPeriod = 30; // 960 samples per period at 48 kHz, one pair per 32
    // Each target lies below its profile's own c of 0.85, 0.7 and 0.92, so a larger amount makes
    // the core less reversible and should widen its loop.
    const float targets[] { 0.55f, 0.16f, 0.7f };
    const int indices[] { 0, 3, 4 };

    for (int p = 0; p < 3; ++p)
    {
        double previousArea = 0.0;
        for (float amount : { 0.0f, 0.5f, 1.0f })
        {
            auto engine = makeEngine ({ indices[p], 0, 48000.0f, 512, 1.0f, 1.0f, 1.0f, 1.0f, amount, targets[p] });
            auto signal = makeSine (50.0, 0.5, 48000.0, 960 * 12);
            processInBlocks (*engine, signal);
            const auto pairs = drainScope (engine->scopeRing);
            ASSERT_EQ ((int) pairs.size(), 12 * pairsPerPeriod);

            const auto loop = describeLoop (pairs, pairsPerPeriod);
            SCOPED_TRACE (engine->profile.name + " amount " + std::to_string (amount));
            EXPECT_LT (loop.closureError, 0.01);
            EXPECT_LT (loop.oddError, 0.01);
            EXPECT_GT (loop.signedArea, 0.0) << "counter-clockwise";
            EXPECT_GT (loop.signedArea, previousArea) << "grows with the amount";
            previousArea = loop.signedArea;
        }
    }
}

// A loud, fast field drives the core across saturation within a few model samples; if a
// step Newton cannot solve were kept, the core would stick at its clamp.
TEST (TransformerModel, LoudHighFrequenciesNeverLatchTheCore)
{
    for (int off : { 0, 1 })
        for (double frequency : { 6000.0, 10000.0, 15000.0 })
        {
            EngineSettings settings { 0, off };
            // 20 - 8.4 = 11.6 dB is a factor of about 3.8 on a full-scale sine.
            settings.inputGain = std::pow (10.0f, (20.0f - 8.4f) / 20.0f);
            auto engine = makeEngine (settings);
            auto reference = makeEngine (settings);
            // The two engines differ in this flag alone, so a gap between their levels comes from
            // how the core takes its steps.
            reference->core.alwaysSubStep = true;

            auto out = makeSine (frequency, 1.0, 48000.0, 9600);
            auto expected = out;
            processInBlocks (*engine, out);
            processInBlocks (*reference, expected);

            // The first half is left out so that the start-up transient does not count in the
            // levels.
            const int tail = 4800;
            const double level = rms (out.data() + tail, tail);
            const double referenceLevel = rms (expected.data() + tail, tail);
            EXPECT_NEAR (toDb (level), toDb (referenceLevel), 1.0) << frequency << " Hz, oversamplingOff " << off;
        }
}
