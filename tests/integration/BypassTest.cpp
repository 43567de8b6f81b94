/*
 * Feeds noise through the built plug-in block by block, switches bypass on partway and compares
 * the recorded output with the input sample by sample. It runs once with oversampling and once
 * without, so both a delayed and an undelayed path are covered. The oversampling choice is made
 * before the plug-in is prepared again, and the reported latency is checked before any noise is
 * played.
 */
#include "IntegrationSupport.h"

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 48000.0;

    // A failed ASSERT leaves only this helper; the calling test carries on with the failure
    // recorded.
    void setParameter (HostedPlugin& plugin, const char* key, const char* value)
    {
        juce::String error;
        auto* parameter = plugin.findParameter (key);
        ASSERT_NE (parameter, nullptr);
        ASSERT_TRUE (plugin.setParameterFromText (*parameter, value, error)) << error;
    }
}

// Once the bypass ramp has finished, the plug-in passes its input through untouched, delayed
// by exactly the latency it reports, so a host's delay compensation lines it up.
TEST (Bypass, OutputIsTheInputDelayedByExactlyTheReportedLatency)
{
    struct Case
    {
        const char* oversampling;
        int latency;
    };
    for (const auto c : { Case { "4x", 39 }, Case { "Off", 0 } })
    {
        SCOPED_TRACE (c.oversampling);
        const auto plugin = loadBuiltPlugin (sampleRate, blockSize);
        ASSERT_NE (plugin, nullptr);
        setParameter (*plugin, "oversampling", c.oversampling);
        plugin->pumpMessages (200);
        plugin->prepare (sampleRate, blockSize);
        plugin->settle (300);
        ASSERT_EQ (plugin->getInstance().getLatencySamples(), c.latency);

        // Different noise on each channel, so a swapped or shared channel shows too.
        juce::Random random (7);
        // Bypass starts at sample 4 * 512 = 2048 and its ramp ends at 2768. Comparing from block
        // 7, sample 3584, leaves 816 samples to spare, more than the 39 samples of latency.
        constexpr int blocks = 24, bypassAt = 4, rampDoneBy = bypassAt + 3; // the ramp is 720 samples
        juce::AudioBuffer<float> input (2, blocks * blockSize), output (2, blocks * blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, random.nextFloat() - 0.5f);

        juce::AudioBuffer<float> block (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            // Set before block 4 is processed, so the ramp cannot begin any earlier than sample
            // 2048.
            if (b == bypassAt)
                setParameter (*plugin, "bypass", "On");
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);
            plugin->process (block);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
        }

        // Every mismatch is counted but only the first five are printed. The comparison is exact,
        // with no tolerance, and the index minus the latency stays positive because it starts at
        // 3584.
        int mismatches = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = rampDoneBy * blockSize; i < output.getNumSamples(); ++i)
                if (output.getSample (ch, i) != input.getSample (ch, i - c.latency) && mismatches++ < 5)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << output.getSample (ch, i)
                                  << " is not the input " << c.latency << " samples earlier, "
                                  << input.getSample (ch, i - c.latency);
        EXPECT_EQ (mismatches, 0);
    }
}
