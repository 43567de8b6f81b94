/*
 * Tests the 4x resampling path on its own: two doubling stages feed two halving stages, and each
 * stage keeps its own half-band FIR delay line. The tests pin the delay of the whole path, its
 * unit gain, a reset that leaves exact silence, and output that does not depend on how the input
 * is cut into blocks. The last one holds the block-wise resamplers to the exact floats of a plain
 * sample-by-sample filter, including the state left behind. The aligned buffer type is tested here
 * as well.
 */
#include "engine/HalfbandFir.h"
#include "engine/Oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <vector>

namespace
{
// The four resampling stages with the model replaced by identity.
struct Chain
{
    // The delay lines live here, so successive calls to run continue one signal.
    Oversampler os;

    std::vector<float> run (const std::vector<float>& in)
    {
        const int n = (int) in.size();
        std::vector<float> at2x ((size_t) (2 * n)), at4x ((size_t) (4 * n)), out ((size_t) n);
        upsample2x (in.data(), n, at2x.data(), os.upStages[0]);
        upsample2x (at2x.data(), 2 * n, at4x.data(), os.upStages[1]);
        // at2x can be reused because its upsampled content has already gone into at4x.
        // downStages[0] runs at the 4x rate and downStages[1] at 2x.
        downsample2x (at4x.data(), 4 * n, at2x.data(), os.downStages[0]);
        downsample2x (at2x.data(), 2 * n, out.data(), os.downStages[1]);
        return out;
    }
};
} // namespace

TEST (Oversampler, AnImpulsePeaksThirtyNineSamplesLater)
{
    Chain chain;
    std::vector<float> impulse (128, 0.0f);
    impulse[0] = 1.0f;
    const auto out = chain.run (impulse);

    const auto peakAt = std::max_element (out.begin(), out.end()) - out.begin();
    // Each stage delays by 26 samples at its own rate, which is 13 + 6.5 + 6.5 + 13 = 39 samples
    // at the base rate.
    EXPECT_EQ (peakAt, 39);
    EXPECT_NEAR (out[39], 0.962, 1e-3);
}

TEST (Oversampler, LowSineComesOutDelayedBy39AtUnitGain)
{
    Chain chain;
    std::vector<float> in (4800);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin (6.283185307179586 * 100.0 * (double) i / 48000.0);
    const auto out = chain.run (in);

    // The first 200 outputs are skipped because the delay lines still hold the silence from before
    // the sine.
    for (size_t i = 200; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i - 39], 2e-5) << i;
}

TEST (Oversampler, ConstantPassesAtUnitGain)
{
    Chain chain;
    const auto out = chain.run (std::vector<float> (256, 0.5f));
    for (size_t i = 100; i < out.size(); ++i)
        ASSERT_NEAR (out[i], 0.5f, 1e-5f) << i;

    // Each stage alone: the taps sum to 1.
    HalfbandFir stage;
    float y = 0.0f;
    // After numTaps inputs of 1 the delay line holds nothing but ones, so y is the sum of the
    // taps.
    for (int i = 0; i < HalfbandFir::numTaps; ++i)
        y = stage.process (1.0f);
    EXPECT_NEAR (y, 1.0f, 1e-6f);
}

TEST (Oversampler, ResetStagesGiveExactSilence)
{
    Chain chain;
    std::vector<float> noise (300);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = (float) std::sin (1.7 * (double) i * (double) i);
    // The output is dropped; this run is there to fill the four delay lines before the reset.
    chain.run (noise);

    ASSERT_TRUE (chain.os.buffer4x.resize (8));
    // A mark in the 4x buffer shows that reset clears the buffer as well as the stages.
    chain.os.buffer4x.data()[3] = 1.0f;
    chain.os.reset();

    for (float v : chain.run (std::vector<float> (200, 0.0f)))
        ASSERT_EQ (v, 0.0f);
    EXPECT_EQ (chain.os.buffer4x.data()[3], 0.0f);
}

TEST (Oversampler, BlocksOfOneSampleMatchOneLongBlock)
{
    std::vector<float> in (97);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::cos (0.3 * (double) i);

    Chain whole, single;
    const auto expected = whole.run (in);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ (single.run ({ in[i] })[0], expected[i]) << i;
}

TEST (AlignedFloatBuffer, IsAlignedZeroedAndKeepsItsSize)
{
    AlignedFloatBuffer buffer;
    EXPECT_EQ (buffer.data(), nullptr);
    for (int n : { 1, 7, 4096, 3 })
    {
        ASSERT_TRUE (buffer.resize (n));
        EXPECT_EQ (buffer.size(), n);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.data()) % 32, 0u);
        EXPECT_TRUE (std::all_of (buffer.data(), buffer.data() + n, [] (float v) { return v == 0.0f; }));
        // Leaves a non-zero value for the next resize to clear: the 5 at index 6 of the size 7
        // pass lies inside the 4096 samples that follow.
        buffer.data()[n - 1] = 5.0f;
    }
    ASSERT_TRUE (buffer.resize (0));
    EXPECT_EQ (buffer.data(), nullptr);
    EXPECT_EQ (buffer.size(), 0);
}

// The resampling loops skip the inserted zeros and the dropped outputs and work on blocks; they
// must give exactly the floats of filtering every sample, and leave the stage as that would.
TEST (Oversampler, BlockResamplingEqualsFilteringEverySample)
{
    std::vector<float> in (700);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) (std::sin (0.37 * (double) i) + 0.25 * std::cos (2.9 * (double) i));

    HalfbandFir up, upBySample, down, downBySample;
    size_t start = 0;
    // The sizes lie around the filter's centre delay of 26 and its length of 53, where a block
    // loop has to switch between old and new samples.
    for (int n : { 1, 2, 5, 64, 65, 130, 27, 26, 53, 300 })
    {
        n = std::min (n, (int) (in.size() - start));
        const float* src = in.data() + start;
        start += (size_t) n;

        std::vector<float> upOut ((size_t) (2 * n)), upExpected ((size_t) (2 * n));
        upsample2x (src, n, upOut.data(), up);
        for (int i = 0; i < n; ++i)
        {
            // The inserted zeros halve the level, and the factor 2 restores it.
            upExpected[(size_t) (2 * i)] = 2.0f * upBySample.process (src[i]);
            upExpected[(size_t) (2 * i + 1)] = 2.0f * upBySample.process (0.0f);
        }
        EXPECT_EQ (upOut, upExpected) << n;

        std::vector<float> downOut ((size_t) n), downExpected ((size_t) n);
        downsample2x (upOut.data(), 2 * n, downOut.data(), down);
        for (int i = 0; i < 2 * n; ++i)
        {
            const float y = downBySample.process (upOut[(size_t) i]);
            if (i % 2 == 0)
                downExpected[(size_t) (i / 2)] = y;
        }
        EXPECT_EQ (downOut, downExpected) << n;
    }

    for (const auto* pair : { &up, &down })
    {
        const auto& bySample = pair == &up ? upBySample : downBySample;
        // Equal output so far is not enough: a wrong index or a stale sample in the buffer would
        // surface in a later block.
        EXPECT_EQ (pair->index, bySample.index);
        EXPECT_TRUE (std::equal (std::begin (pair->buffer), std::end (pair->buffer), std::begin (bySample.buffer)));
    }
}
