// The sound of the whole processor as a user hears it, in every Character.
#include "EngineTestSupport.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct SoundSetup
{
    int character = 0;
    bool oversamplingOff = false;
    float hysteresisPercent = 0.0f;
    float inputGainDb = 0.0f;
};

// A mono processor: one engine does the work of each channel alike, at half the cost.
struct MonoProcessor
{
    // The bus layout and the parameters are set before prepareToPlay, so preparation runs with
    // them already in place and the first block needs no change of setting.
    explicit MonoProcessor (const SoundSetup& setup)
    {
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        harness.p().setBusesLayout (mono);

        harness.set (ParamIDs::preset, (float) setup.character);
        harness.set (ParamIDs::oversampling, setup.oversamplingOff ? 1.0f : 0.0f);
        harness.set (ParamIDs::crossover, setup.hysteresisPercent);
        harness.set (ParamIDs::inputGain, setup.inputGainDb);
        harness.prepare (rate, blockSize);
    }

    // State carries over from one call to the next, which lets a test play a tone and then listen
    // to what it leaves behind.
    std::vector<float> run (const std::vector<float>& input) { return harness.run ({ input }, blockSize)[0]; }

    ChannelEngine& engine() { return Access::engine (harness.p(), 0); }

    ProcessorHarness harness;
};

std::string describe (const SoundSetup& s)
{
    return "Mode " + std::to_string (s.character + 1) + (s.oversamplingOff ? ", Off" : ", 4x");
}
} // namespace

TEST (Sound, TenSecondsAfterALoudSineEveryCharacterIsSilent)
{
    for (int character = 0; character < 3; ++character)
        for (bool off : { false, true })
        {
            MonoProcessor processor ({ character, off });
            // One second of full-scale tone is followed by 10.1 seconds of silence through the
            // same instance. The window is the last 0.1 s, 4800 samples, so it starts 10 seconds
            // after the tone stopped.
            processor.run (makeSine (1000.0, 1.0, rate, (int) rate));
            const auto tail = processor.run (std::vector<float> ((size_t) (10.1 * rate), 0.0f));
            const int window = (int) (0.1 * rate);
            EXPECT_LT (toDb (peak (tail.data() + tail.size() - (size_t) window, window)), -140.0) << describe ({ character, off });
        }
}

TEST (Sound, DcIsBlockedWithinTwoSeconds)
{
    for (bool off : { false, true })
    {
        MonoProcessor processor ({ 0, off });
        // Two seconds of a constant 0.5; only the last sample is judged, and it must have fallen
        // to less than 1/5000 of the input.
        const auto out = processor.run (std::vector<float> ((size_t) (2 * rate), 0.5f));
        EXPECT_LT (std::abs (out.back()), 1e-4) << describe ({ 0, off });
    }
}

TEST (Sound, FiftyHertzLoopIsClosedOddCounterClockwiseAndGrowsWithHysteresis)
{
    constexpr int pairsPerPeriod = 30; // 960 samples a period, one scope pair per 32
    for (int character = 0; character < 3; ++character)
    {
        // Starts again at zero for each character, so areas are compared only between hysteresis
        // settings of one character, and the first must simply be positive.
        double previousArea = 0.0;
        for (float hysteresis : { 0.0f, 50.0f, 100.0f })
        {
            MonoProcessor processor ({ character, false, hysteresis });
            // 20 periods of 960 samples are 19200 samples, or 600 scope pairs at one per 32.
            processor.run (makeSine (50.0, 0.5, rate, 960 * 20));
            const auto loop = describeLoop (drainScope (processor.harness.p().getScopeRing()), pairsPerPeriod);

            SCOPED_TRACE ("Mode " + std::to_string (character + 1) + ", Hysteresis " + std::to_string (hysteresis));
            EXPECT_LT (loop.closureError, 0.01);
            EXPECT_LT (loop.oddError, 0.01);
            EXPECT_GT (loop.signedArea, 0.0) << "counter-clockwise";
            EXPECT_GT (loop.signedArea, previousArea) << "grows with Hysteresis";
            previousArea = loop.signedArea;
        }
    }
}

// The reference solves every model sample in 16 sub-steps: what the core does when nothing
// is left to a single Newton solve.
TEST (Sound, LoudHighFrequenciesNeverLatchTheCore)
{
    for (int character = 0; character < 3; ++character)
        for (bool off : { false, true })
            for (double frequency : { 1000.0, 3000.0, 6000.0, 10000.0, 15000.0 })
            {
                // 20 dB is the top of the input gain range and makes the full-scale sine ten times
                // larger.
                const SoundSetup setup { character, off, 0.0f, 20.0f };
                MonoProcessor processor (setup);
                MonoProcessor reference (setup);
                // Must be set before the first run, so that both instances start from the same
                // state and differ only in how the core solves.
                reference.engine().core.alwaysSubStep = true;

                const auto input = makeSine (frequency, 1.0, rate, 4800);
                const auto out = processor.run (input);
                const auto expected = reference.run (input);

                // The first 2400 samples, 50 ms, are left out as settling time. Levels are
                // compared rather than samples, so a small difference in waveform passes but a
                // core stuck at a wrong level does not.
                const int half = 2400;
                EXPECT_NEAR (toDb (rms (out.data() + half, half)), toDb (rms (expected.data() + half, half)), 1.0)
                    << describe (setup) << ", " << frequency << " Hz";
            }
}
