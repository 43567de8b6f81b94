/*
 * Tests how a change of the preset parameter reaches the two engines, and what is heard meanwhile.
 * The expected path is a 12 ms fade to the level-matched dry signal, the engine switch at the dry
 * point, a 20 ms hold and a 12 ms fade back. FadeRecorder follows this sample by sample, while
 * other tests check the engines' gain targets, the gain of the dry signal and the handling of
 * non-finite or overflowing values.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"

#include <limits>

namespace
{
// Runs one short block so the engines take the parameters as targets.
void runOneBlock (ProcessorHarness& h)
{
    h.run (stereo (std::vector<float> (32, 0.0f), std::vector<float> (32, 0.0f)), 32);
}

// Feeds a steady sine one sample at a time and records the Character fade and mode after
// each sample.
struct FadeRecorder
{
    explicit FadeRecorder (ProcessorHarness& harness) : h (harness) {}

    ProcessorHarness& h;
    std::vector<float> fade;
    std::vector<int> modes;
    int phase = 0;

    // One-sample runs make each entry the state right after that sample. phase carries on between
    // calls, so the sine has no jump when a test changes a parameter in between.
    void runSamples (int count)
    {
        for (int i = 0; i < count; ++i, ++phase)
        {
            const auto x = 0.5f * std::sin (0.0576f * (float) phase);
            h.run (stereo ({ x }, { x }), 1);
            fade.push_back (Access::modeFade (h.p()));
            modes.push_back (Access::currentMode (h.p()));
        }
    }

    long count (std::function<bool (float)> predicate) const { return std::count_if (fade.begin(), fade.end(), predicate); }
};
} // namespace

TEST (CharacterModes, EngineTargetsFollowTheParametersInEachCharacter)
{
    // hysteresis is a percentage that goes in through ParamIDs::crossover. Mode 1 at 0 % expects
    // an output gain of 5.011872, which is 14 dB, and at 100 % 2.818383, which is 9 dB. Its amount
    // of 0.5 puts drive at 1.00734, the geometric mean of 0.819974 and 1.237514, so halfway in dB.
    struct Case { int mode; float hysteresis; float inputGain, outputGain, drive, compensation, amount; };

    // Output gain = 14 dB make-up + the Character's trim + its hysteresis make-up.
    for (auto c : { Case { 0, 0.0f, 0.3801894f, 4.216965f, 0.819974f, 1.043999f, 0.0f },
                    Case { 0, 100.0f, 0.3801894f, 3.758374f, 1.237514f, 0.803064f, 1.0f },
                    Case { 1, 100.0f, 0.3801894f, 2.818383f, 1.00734f, 0.91564f, 0.5f },
                    Case { 2, 100.0f, 0.3801894f, 4.144766f, 1.237514f, 0.803064f, 1.0f },
                    Case { 1, 0.0f, 0.3801894f, 5.011872f, 0.819974f, 1.043999f, 0.0f } })
    {
        ProcessorHarness h;
        // Set before prepare, so the mode is already in force in the first block and no fade has
        // to run.
        h.set (ParamIDs::preset, (float) c.mode);
        h.set (ParamIDs::crossover, c.hysteresis);
        h.prepare (48000.0, 256);
        runOneBlock (h);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& e = Access::engine (h.p(), ch);
            SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", " << c.hysteresis << " %, channel " << ch);
            EXPECT_NEAR (e.inputGainRamp.target, c.inputGain, 1.0e-6f);
            EXPECT_NEAR (e.outputGainRamp.target, c.outputGain, 1.0e-5f);
            EXPECT_NEAR (e.driveGainRamp.target, c.drive, 1.0e-5f);
            EXPECT_NEAR (e.outputCompensationRamp.target, c.compensation, 1.0e-5f);
            EXPECT_NEAR (e.amountRamp.target, c.amount, 1.0e-6f);
        }
    }
}

TEST (CharacterModes, NonFiniteParameterValuesLeaveTheTargetsAlone)
{
    ProcessorHarness h;
    h.set (ParamIDs::crossover, 50.0f);
    h.prepare (48000.0, 256);
    runOneBlock (h);
    // e is a reference and before a copy, so the comparison below sees whatever the engine did in
    // between.
    const auto& e = Access::engine (h.p(), 0);
    const auto before = std::vector<float> { e.inputGainRamp.target, e.outputGainRamp.target, e.driveGainRamp.target,
                                             e.outputCompensationRamp.target, e.amountRamp.target };

    // Stored directly in the raw values instead of through h.set. A NaN that reached a target
    // would fail the comparison below, because it never equals anything.
    for (const auto& id : { ParamIDs::inputGain, ParamIDs::outputGain, ParamIDs::crossover })
        h.p().valueTreeState.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());
    h.p().valueTreeState.getRawParameterValue (ParamIDs::preset)->store (std::numeric_limits<float>::infinity());
    runOneBlock (h);

    EXPECT_EQ (before, (std::vector<float> { e.inputGainRamp.target, e.outputGainRamp.target, e.driveGainRamp.target,
                                              e.outputCompensationRamp.target, e.amountRamp.target }));
    EXPECT_EQ (Access::currentMode (h.p()), 0);
}

TEST (CharacterModes, ChangeFadesToDryHoldsAndFadesBack)
{
    // fadeSamples is 12 ms and holdSamples 20 ms at the given rate: 44100 * 0.012 = 529.2 and
    // 44100 * 0.02 = 882.
    struct Case { double rate; double fadeSamples; int holdSamples; };

    for (auto c : { Case { 44100.0, 529.2, 882 }, Case { 48000.0, 576.0, 960 } })
    {
        ProcessorHarness h;
        h.switchOversampling (true);
        h.prepare (c.rate, 64);
        FadeRecorder recorder (h);
        recorder.runSamples (10);

        h.set (ParamIDs::preset, 1.0f);
        recorder.runSamples (3000);

        SCOPED_TRACE (c.rate);
        EXPECT_EQ (Access::modeHoldLength (h.p()), c.holdSamples);
        EXPECT_EQ (Access::modeSwitchState (h.p()), ModeSwitchState::Idle);
        // The sample that completes the fade is already at 1 and the hold adds its own length, so
        // 961 at 48 kHz.
        EXPECT_EQ (recorder.count ([] (float f) { return f >= 1.0f; }), c.holdSamples + 1);
        EXPECT_NEAR ((double) recorder.count ([] (float f) { return f > 0.0f && f < 1.0f; }), 2.0 * c.fadeSamples, 2.0);

        // The engines take the new Character right after the first fully dry sample.
        const auto firstFull = (size_t) (std::find (recorder.fade.begin(), recorder.fade.end(), 1.0f) - recorder.fade.begin());
        EXPECT_EQ (recorder.modes[firstFull - 1], 0);
        EXPECT_EQ (recorder.modes[firstFull], 1);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (Access::engine (h.p(), ch).profile.name, "Neve LI1166 Output");
    }
}

TEST (CharacterModes, ChangeReversedBeforeTheDryPointNeverSwitchesTheEngines)
{
    ProcessorHarness h;
    h.prepare (48000.0, 64);
    FadeRecorder recorder (h);
    recorder.runSamples (10);

    h.set (ParamIDs::preset, 1.0f);
    recorder.runSamples (256); // not yet dry
    // 256 of 576 samples give a peak of about 0.444, hence the bounds 0.4 and 0.5. The way back
    // takes about as many samples, so 600 are enough.
    const auto peak = *std::max_element (recorder.fade.begin(), recorder.fade.end());
    h.set (ParamIDs::preset, 0.0f);
    recorder.runSamples (600);

    EXPECT_GT (peak, 0.4f);
    EXPECT_LT (peak, 0.5f);
    EXPECT_EQ (Access::modeSwitchState (h.p()), ModeSwitchState::Idle);
    EXPECT_EQ (recorder.fade.back(), 0.0f);
    EXPECT_EQ (recorder.count ([] (float f) { return f >= 1.0f; }), 0);
    EXPECT_TRUE (std::all_of (recorder.modes.begin(), recorder.modes.end(), [] (int m) { return m == 0; }));
    EXPECT_EQ (Access::engine (h.p(), 0).profile.name, "Jensen JT-115K-E");
}

TEST (CharacterModes, FurtherChangeDuringTheHoldSwitchesAtOnceAndHoldsAgain)
{
    ProcessorHarness h;
    h.prepare (48000.0, 64);
    FadeRecorder recorder (h);
    recorder.runSamples (10);

    // After 768 samples the change is 192 samples into its 960-sample hold, so the second request
    // arrives while the signal is fully dry.
    h.set (ParamIDs::preset, 1.0f);
    recorder.runSamples (768); // dry since sample 576, holding
    ASSERT_EQ (Access::modeSwitchState (h.p()), ModeSwitchState::Holding);
    ASSERT_EQ (Access::currentMode (h.p()), 1);
    // Kept to check that the second change goes on with the gain of the first: the dry signal is
    // being heard now, and a new gain would make its level jump.
    const auto gain = Access::levelMatchGain (h.p(), 0);

    h.set (ParamIDs::preset, 2.0f);
    const auto fullBefore = recorder.count ([] (float f) { return f >= 1.0f; });
    recorder.runSamples (1);
    EXPECT_EQ (Access::currentMode (h.p()), 2);
    EXPECT_EQ (Access::engine (h.p(), 1).profile.name, "FINEMET FT-3M");
    recorder.runSamples (2000);

    // The hold starts again at the first sample of the chunk after the request.
    EXPECT_EQ (recorder.count ([] (float f) { return f >= 1.0f; }) - fullBefore, 961);
    EXPECT_EQ (Access::levelMatchGain (h.p(), 0), gain);
    EXPECT_EQ (Access::modeSwitchState (h.p()), ModeSwitchState::Idle);
}

TEST (CharacterModes, DryIsMatchedToTheProcessedLevel)
{
    // expectedGain is the square root of wet over dry mean square, kept between 1/16 and 16: sqrt
    // (15.848932) = 3.981072, or 12 dB. Silence on both sides and a NaN give 1, which leaves the
    // dry level as it is.
    struct Case { float wetMeanSquare, dryMeanSquare, expectedGain; };
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (auto c : { Case { 0.1f * 15.848932f, 0.1f, 3.981072f }, Case { 0.0f, 0.0f, 1.0f },
                    Case { 1.0e6f, 0.0f, 16.0f }, Case { 0.0f, 1.0f, 0.0625f }, Case { nan, 1.0f, 1.0f } })
    {
        ProcessorHarness h;
        h.prepare (48000.0, 64);
        runOneBlock (h);
        // The levels go in before the request, since the gain is taken when the change starts.
        Access::setLevels (h.p(), c.wetMeanSquare, c.dryMeanSquare);
        h.set (ParamIDs::preset, 2.0f);
        h.process (*std::make_unique<juce::AudioBuffer<float>> (2, 1));

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (Access::levelMatchGain (h.p(), ch), c.expectedGain, 1.0e-4f * c.expectedGain)
                << c.wetMeanSquare << " / " << c.dryMeanSquare;
    }
}

TEST (CharacterModes, DryHeardDuringAChangeHasTheProcessedLevel)
{
    // With the output 12 dB up the processed signal is far louder than the dry one; while the
    // engines switch, the listener hears the dry signal at that same level. A processor that
    // keeps its Character gives the processed signal for comparison.
    ProcessorHarness subject, unchanged;
    for (auto* h : { &subject, &unchanged })
    {
        h->set (ParamIDs::outputGain, 12.0f);
        h->switchOversampling (true);
        h->prepare (48000.0, 64);
    }

    const auto input = sine (48000, 200.0f, 0.25f);
    const auto before = subject.run (stereo (input, input), 64);
    // Gets the same input history, so its next run yields the processed signal that subject would
    // have given without the change.
    unchanged.run (stereo (input, input), 64);

    subject.set (ParamIDs::preset, 2.0f);
    const auto during = subject.run (stereo (input, input), 64);
    const auto wet = unchanged.run (stereo (input, input), 64);
    const auto g = Access::levelMatchGain (subject.p(), 0);

    auto rms = [] (const std::vector<float>& s, size_t from, size_t to) {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += (double) s[i] * s[i];
        return std::sqrt (sum / (double) (to - from));
    };
    EXPECT_GT (rms (before[0], 24000, 48000) / rms (input, 24000, 48000), 3.0);
    // Samples 600 to 1500 lie inside the fully dry stretch, which runs from 576 to about 1536. The
    // level before the change is taken from the second half of its run, away from the start-up.
    EXPECT_NEAR (rms (during[0], 600, 1500) / rms (before[0], 24000, 48000), 1.0, 0.03);

    // 12 ms towards the level-matched dry signal, then held there.
    auto f = 0.0f;
    for (size_t i = 0; i < 1500; ++i)
    {
        // f steps before it is used: sample 0 has 1/576, and sample 287 has 288/576 = 0.5, an
        // equal mix of both signals. min stops it at 1 for the hold.
        f = std::min (f + 1.0f / 576.0f, 1.0f);
        const auto expected = f >= 1.0f ? g * input[i] : g * input[i] * f + (1.0f - f) * wet[0][i];
        ASSERT_NEAR (during[0][i], expected, 1.0e-5f) << "sample " << i;
    }
}

TEST (CharacterModes, LevelFollowersRecoverFromOverflow)
{
    // Input so loud that its square overflows must not leave the level match stuck.
    ProcessorHarness overflowed, clean;
    const auto input = sine (48000, 200.0f, 0.25f);
    for (auto* h : { &overflowed, &clean })
    {
        h->switchOversampling (true);
        h->prepare (48000.0, 64);
    }

    overflowed.run (stereo (std::vector<float> (64, 1.0e30f), std::vector<float> (64, 1.0e30f)), 64);
    for (auto* h : { &overflowed, &clean })
    {
        h->run (stereo (input, input), 64);
        h->set (ParamIDs::preset, 1.0f);
        h->run (stereo ({ 0.0f }, { 0.0f }), 1);
    }

    EXPECT_NEAR (Access::levelMatchGain (overflowed.p(), 0), Access::levelMatchGain (clean.p(), 0), 0.01f);
    // Rules out that both gains merely rest at the neutral 1.
    EXPECT_GT (Access::levelMatchGain (clean.p(), 0), 1.2f);
}

TEST (CharacterModes, FirstTargetsJumpLaterOnesRamp)
{
    ProcessorHarness h;
    h.set (ParamIDs::inputGain, 12.0f);
    h.prepare (48000.0, 64);
    runOneBlock (h);
    const auto& ramp = Access::engine (h.p(), 0).inputGainRamp;
    EXPECT_EQ (ramp.current, ramp.target);

    h.set (ParamIDs::inputGain, 0.0f);
    runOneBlock (h);
    EXPECT_EQ (ramp.remaining, 960 - 32); // 20 ms, 32 samples in
    // On the way down from 12 dB to 0 dB, an unfinished ramp is still above its target.
    EXPECT_GT (ramp.current, ramp.target);
}

TEST (CharacterModes, MonoChangeStillSwitchesBothEngines)
{
    ProcessorHarness h;
    h.prepare (48000.0, 64);
    const auto mono = std::vector<std::vector<float>> { sine (64, 440.0f, 0.5f) };
    h.run (mono, 64);

    h.set (ParamIDs::preset, 1.0f);
    // 12 * 64 = 768 samples go past the dry point at 576, where the engines switch.
    for (int b = 0; b < 12; ++b)
        h.run (mono, 64);

    EXPECT_EQ (Access::currentMode (h.p()), 1);
    EXPECT_EQ (Access::engine (h.p(), 0).profile.name, "Neve LI1166 Output");
    // The second engine has no input channel of its own here but must still follow, or the two
    // engines would be left in different Characters.
    EXPECT_EQ (Access::engine (h.p(), 1).profile.name, "Neve LI1166 Output");
    EXPECT_EQ (Access::engine (h.p(), 1).modeCurve.targetC, 0.16f);
}
