/*
 * Checks, sample by sample, what the processor does to audio that arrives in blocks: bypass
 * crossfades, latency, silence, mono, non-finite input and the fade-out on request. A processor
 * test builds a ProcessorHarness, chooses the oversampling mode before prepare where it needs one,
 * then feeds blocks through and compares the output with values worked out in the test. A
 * parameter changed between two blocks acts from the first sample of the next one, so changes are
 * placed on block boundaries. State that the sound does not reveal, such as the dry line's write
 * index, is read through Access.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"

#include <limits>

namespace
{
// Shifts s later by delay samples: zeros come in at the front and the last samples drop off, so
// the length stays the same. {1, 2, 3} with a delay of 1 gives {0, 1, 2}. The delay must lie
// between 0 and the size of s, or the iterators leave the vector.
std::vector<float> delayed (const std::vector<float>& s, int delay)
{
    std::vector<float> d (s.size(), 0.0f);
    std::copy (s.begin(), s.end() - delay, d.begin() + delay);
    return d;
}

// from must not exceed the size of s; when it equals the size, the result is empty.
std::vector<float> tail (const std::vector<float>& s, size_t from)
{
    return { s.begin() + (std::ptrdiff_t) from, s.end() };
}
} // namespace

TEST (CrossfadeRamp, LandsExactlyAndRestartsOnlyForANewTarget)
{
    CrossfadeRamp ramp;
    ramp.length = 3;
    ramp.setTarget (1.0f);
    // A length of 3 makes each step 1/3, and the first call already returns the value after one
    // step, not the starting value.
    EXPECT_FLOAT_EQ (ramp.nextValue(), 1.0f / 3.0f);

    ramp.setTarget (1.0f + 1.0e-8f); // the same target: the running ramp goes on
    EXPECT_EQ (ramp.remaining, 2);
    EXPECT_FLOAT_EQ (ramp.nextValue(), 2.0f / 3.0f);
    // Compared exactly: the last step has to reach the target itself, whatever rounding the
    // additions gathered, and later calls stay there.
    EXPECT_EQ (ramp.nextValue(), 1.0f);
    EXPECT_EQ (ramp.nextValue(), 1.0f);

    ramp.setTarget (0.0f);
    ramp.nextValue();
    ramp.setTarget (1.0f); // reversed midway: a full-length ramp from where it is
    EXPECT_EQ (ramp.remaining, 3);
    // One step down from 1 left the ramp at 2/3, so the way back is 1/3 long and takes three steps
    // of 1/9.
    EXPECT_FLOAT_EQ (ramp.step, (1.0f - 2.0f / 3.0f) / 3.0f);

    // With its default length the ramp jumps to the target inside setTarget and has no steps left
    // to take.
    CrossfadeRamp instant;
    instant.setTarget (1.0f);
    EXPECT_EQ (instant.current, 1.0f);
    EXPECT_EQ (instant.remaining, 0);
}

TEST (ChunkProcessing, BypassGivesTheInputDelayedByTheLatency)
{
    struct Case { bool off; bool hostBypass; int latency; };

    // The delay depends on the oversampling mode and not on the way of bypassing: 0 samples with
    // "Off" and 39 with "4x", for the parameter and the host's bypass call alike.
    for (auto c : { Case { true, false, 0 }, Case { false, false, 39 }, Case { true, true, 0 }, Case { false, true, 39 } })
    {
        ProcessorHarness h;
        h.set (ParamIDs::crossover, 80.0f);
        h.switchOversampling (c.off);
        h.prepare (48000.0, 480);

        const auto length = 48000;
        const auto input = stereo (sine (length, 440.0f, 0.8f), sine (length, 97.0f, 1.5f));
        // Copying the input only gives the output its shape; the loop overwrites all of it, 100
        // blocks of 480 samples.
        std::vector<std::vector<float>> output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += 480)
        {
            if (start == 4800 && ! c.hostBypass)
                h.set (ParamIDs::bypass, 1.0f);

            juce::AudioBuffer<float> buffer (2, 480);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) ch].data() + start, 480);

            // A host that bypasses calls this other entry point instead of setting the parameter,
            // and it has to crossfade from sample 4800 in the same way.
            if (start >= 4800 && c.hostBypass)
                h.p().processBlockBypassed (buffer, midi);
            else
                h.p().processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + 480, output[(size_t) ch].begin() + start);
        }

        SCOPED_TRACE (testing::Message() << (c.off ? "Off" : "4x") << (c.hostBypass ? ", host bypass" : ", parameter"));
        // 15 ms at 48 kHz after the switch at sample 4800, the output is exactly the dry signal.
        const auto settled = (size_t) (4800 + 720);
        // The dry share at sample 4800 + k is (k + 1) / 720, so it reaches 1 at sample 5519.
        // Sample 5518, checked below, still holds 1/720 of the processed signal.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (tail (output[(size_t) ch], settled), tail (delayed (input[(size_t) ch], c.latency), settled));

        // One sample earlier the processed signal still shows through.
        EXPECT_NE (output[0][settled - 2], delayed (input[0], c.latency)[settled - 2]);
    }
}

TEST (ChunkProcessing, BypassCrossfadesLinearlyOverFifteenMillisecondsBothWays)
{
    // The length is 15 ms in samples, rounded down: 44100 * 0.015 = 661.5 gives 661.
    struct Case { double rate; int length; };

    for (auto c : { Case { 44100.0, 661 }, Case { 48000.0, 720 } })
    {
        // The engines run on in bypass, so a processor that is never bypassed gives the
        // processed signal; with "Off" the dry signal is the input itself.
        ProcessorHarness processed, subject;
        for (auto* h : { &processed, &subject })
        {
            h->switchOversampling (true);
            h->prepare (c.rate, 100);
        }

        const auto input = stereo (sine (5000, 300.0f, 0.5f, c.rate), sine (5000, 300.0f, 0.5f, c.rate));
        const auto wet = processed.run (input, 100);
        std::vector<float> output;
        for (int start = 0; start < 5000; start += 100)
        {
            // Both positions are multiples of the block size of 100, and they lie 2000 samples
            // apart, so the first crossfade has finished long before the second starts.
            if (start == 1000 || start == 3000)
                subject.set (ParamIDs::bypass, start == 1000 ? 1.0f : 0.0f);
            const auto block = subject.run (stereo ({ input[0].begin() + start, input[0].begin() + start + 100 },
                                                    { input[1].begin() + start, input[1].begin() + start + 100 }), 100);
            output.insert (output.end(), block[0].begin(), block[0].end());
        }

        SCOPED_TRACE (c.rate);
        auto r = 0.0f;
        for (int i = 0; i < 5000; ++i)
        {
            const auto sinceOn = i - 1000, sinceOff = i - 3000;
            // r is the dry share, stepped as the ramp steps it. At 48 kHz sample 1000 gets 1/720
            // and sample 1719 is set to exactly 1, which drops the rounding of the 719 additions
            // before it. The way back mirrors this: 719/720 at sample 3000, exactly 0 at sample
            // 3719.
            if (sinceOn >= 0 && sinceOff < 0)
                r = sinceOn + 1 >= c.length ? 1.0f : r + 1.0f / (float) c.length;
            else if (sinceOff >= 0)
                r = sinceOff + 1 >= c.length ? 0.0f : r - 1.0f / (float) c.length;

            const auto expected = r >= 1.0f ? input[0][(size_t) i] : (1.0f - r) * wet[0][(size_t) i] + r * input[0][(size_t) i];
            ASSERT_NEAR (output[(size_t) i], expected, 1.0e-5f) << "sample " << i;
        }
    }
}

TEST (ChunkProcessing, ImpulseThroughTheOversampledChainPeaksAtTheLatency)
{
    ProcessorHarness h;
    h.prepare (48000.0, 256);
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 0.5f;

    const auto out = h.run (stereo (impulse, impulse), 256);

    // Magnitudes are compared, so a negative peak counts as well.
    const auto peak = std::max_element (out[0].begin(), out[0].end(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (peak - out[0].begin(), 39);
    EXPECT_GT (std::abs (*peak), 0.01f);
}

TEST (ChunkProcessing, NonFiniteAndHugeInputNeverGivesNonFiniteOutput)
{
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 100.0f, -100.0f };

    for (auto off : { false, true })
    {
        for (auto bypass : { false, true })
        {
            ProcessorHarness h;
            h.set (ParamIDs::inputGain, 20.0f);
            h.set (ParamIDs::crossover, 100.0f);
            h.switchOversampling (off);
            h.prepare (48000.0, 128);

            auto signal = sine (9600, 1000.0f, 0.9f);
            // Every 37th sample becomes a special value, and the five kinds take turns: NaN at 0,
            // infinity at 37, minus infinity at 74, 100 at 111, -100 at 148, NaN again at 185. As
            // 37 does not divide 128, they fall on different places in each block.
            for (size_t i = 0; i < signal.size(); i += 37)
                signal[i] = specials[(i / 37) % 5];

            for (int block = 0; block < 75; ++block)
            {
                // The Character changes and bypass toggles on the way, so every mix sees the
                // special samples too.
                if (block % 20 == 5)
                    h.set (ParamIDs::preset, (float) ((block / 20 + 1) % 3));
                // Five blocks of 128 are 640 samples, fewer than the 720 of a bypass crossfade at
                // 48 kHz, so the crossfade turns round before it finishes and keeps mixing both
                // signals.
                h.set (ParamIDs::bypass, (bypass && block % 10 < 5) ? 1.0f : 0.0f);

                juce::AudioBuffer<float> buffer (2, 128);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, signal.data() + block * 128, 128);
                h.process (buffer);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 128; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)))
                            << (off ? "Off" : "4x") << (bypass ? " bypass" : "") << " block " << block;
            }
        }
    }
}

TEST (ChunkProcessing, SilenceInGivesExactSilenceOut)
{
    for (auto off : { false, true })
    {
        for (int mode = 0; mode < 3; ++mode)
        {
            ProcessorHarness h;
            h.set (ParamIDs::preset, (float) mode);
            h.set (ParamIDs::crossover, 100.0f);
            h.set (ParamIDs::inputGain, 20.0f);
            h.switchOversampling (off);
            h.prepare (44100.0, 300);

            const std::vector<float> silence (44100, 0.0f);
            const auto out = h.run (stereo (silence, silence), 300);
            // Exact equality over one second of audio: even a tiny offset or a decaying residue
            // from the processing would fail here.
            EXPECT_EQ (out[0], silence) << (off ? "Off" : "4x") << " mode " << mode;
            EXPECT_EQ (out[1], silence);
        }
    }
}

TEST (ChunkProcessing, MonoUsesTheFirstEngineAndStillAdvancesTheDryLine)
{
    ProcessorHarness h;
    h.prepare (48000.0, 100);
    const auto monoInput = std::vector<std::vector<float>> { sine (4000, 440.0f, 0.5f) };

    h.run (monoInput, 100);
    EXPECT_GT (Access::engine (h.p(), 0).scopeRing.writeCount.load(), 0u);
    EXPECT_EQ (Access::engine (h.p(), 1).scopeRing.writeCount.load(), 0u);
    // The index wraps at 64, so 4000 samples leave it at 32.
    EXPECT_EQ (Access::dryWriteIndex (h.p()), 4000 % 64);

    juce::AudioBuffer<float> noChannels (0, 50);
    h.process (noChannels);
    // A buffer without channels still counts its 50 samples, which moves the index on to 4050 % 64
    // = 18.
    EXPECT_EQ (Access::dryWriteIndex (h.p()), 4050 % 64);
}

TEST (ChunkProcessing, OutputFadesToSilenceWithinFiveMillisecondsOnRequest)
{
    // With bypass on and a constant input the output is the fade itself.
    ProcessorHarness h;
    h.set (ParamIDs::bypass, 1.0f);
    h.switchOversampling (true);
    h.prepare (48000.0, 100);
    const std::vector<float> ones (100, 1.0f);
    auto& handshake = Access::handshake (h.p());
    h.run (stereo (ones, ones), 100);

    // Writing 1 asks for silence; the processor answers with 2. The fade takes 240 samples, so
    // blocks 0 and 1 (up to sample 199) leave the value at 1, and block 2, which ends at sample
    // 299, is the first to end silent.
    handshake = 1;
    std::vector<float> fade;
    for (int block = 0; block < 4; ++block)
    {
        const auto out = h.run (stereo (ones, ones), 100);
        fade.insert (fade.end(), out[0].begin(), out[0].end());
        // Silence is reported only at the end of a chunk that ends silent.
        EXPECT_EQ (handshake.load(), fade.back() == 0.0f ? 2 : 1) << "block " << block;
    }

    const auto firstSilent = std::find (fade.begin(), fade.end(), 0.0f) - fade.begin();
    EXPECT_NEAR ((double) firstSilent, 240.0, 1.0); // 5 ms
    EXPECT_TRUE (std::all_of (fade.begin() + firstSilent, fade.end(), [] (float x) { return x == 0.0f; }));
    // Halfway down, after 120 of the 240 steps, the level is 0.5, which shows that the fade is
    // linear.
    EXPECT_NEAR (fade[119], 1.0f - 120.0f / 240.0f, 1.0e-5f);
}
