/*
 * Checks that a plug-in's saved state carries over to another instance. The test sets five
 * parameters by text on one loaded plug-in, saves its state, loads that into a second instance and
 * compares the parameter texts and the rendered audio. The render helper drives both instances
 * with the same noise, so every sample must match exactly.
 */
#include "IntegrationSupport.h"

namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

// The same noise through a freshly prepared plug-in, block by block as a host plays it.
juce::AudioBuffer<float> render (HostedPlugin& plugin)
{
    plugin.prepare (sampleRate, blockSize);
    plugin.settle (300);

    // The fixed seed gives each call the same noise, between -0.25 and 0.25, so two renders can be
    // compared sample by sample.
    juce::Random random (11);
    constexpr int blocks = 16;
    juce::AudioBuffer<float> output (2, blocks * blockSize), block (2, blockSize);

    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 0.5f * (random.nextFloat() - 0.5f));

        plugin.process (block);

        // The block is processed in place, so it now holds the output and must be copied out
        // before the next round overwrites it.
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, b * blockSize, block, ch, 0, blockSize);
    }

    return output;
}
} // namespace

// What a host stores with its project, restored into a new instance, gives the same plug-in.
TEST (State, RestoredComponentStateGivesTheSameParametersAndOutput)
{
    const auto original = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (original, nullptr);

    const std::pair<const char*, const char*> settings[] = {
        { "inputGain", "7.5" }, { "outputGain", "-3.2" }, { "crossover", "60" },
        { "preset", "Mode 3" }, { "oversampling", "Off" },
    };

    for (const auto& [key, text] : settings)
    {
        juce::String error;
        auto* parameter = original->findParameter (key);
        ASSERT_NE (parameter, nullptr) << key;
        ASSERT_TRUE (original->setParameterFromText (*parameter, text, error)) << error;
    }

    original->settle (300);
    juce::MemoryBlock projectState;
    original->getInstance().getStateInformation (projectState);

    const auto restored = loadBuiltPlugin (sampleRate, blockSize);
    ASSERT_NE (restored, nullptr);
    restored->getInstance().setStateInformation (projectState.getData(), (int) projectState.getSize());
    restored->settle (300);

    const auto& before = original->getInstance().getParameters();
    const auto& after = restored->getInstance().getParameters();
    // A fatal check, because the loop below indexes both lists up to before.size().
    ASSERT_EQ (before.size(), after.size());

    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i]->getCurrentValueAsText(), before[i]->getCurrentValueAsText()) << before[i]->getName (100);

    EXPECT_EQ (restored->getInstance().getLatencySamples(), 0);

    const auto expected = render (*original);
    const auto actual = render (*restored);
    int mismatches = 0;

    // Exact comparison without a tolerance; a NaN on either side counts as a mismatch too.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            mismatches += expected.getSample (ch, i) != actual.getSample (ch, i) ? 1 : 0;

    // Two silent renders would also match, so the peak has to exceed 0.01.
    EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);
    EXPECT_EQ (mismatches, 0);
}
