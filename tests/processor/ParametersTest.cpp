/*
 * Checks the parameter list as a host sees it, by position, and then how a requested gain is
 * rounded and limited. Expected rows sit in a table matched by index to the processor's list, so
 * the order of the rows is part of the check.
 */
#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    bool automatable;
};

const ExpectedParameter expectedParameters[] = {
    { "inputGain", "Input Gain", 0.0f, true },
    { "outputGain", "Output Gain", 0.0f, true },
    { "crossover", "Hysteresis", 0.0f, true },
    { "preset", "Character", 0.0f, true },
    { "bypass", "Bypass", 0.0f, true },
    { "oversampling", "Oversampling", 0.0f, false },
};
} // namespace

TEST (Parameters, HostSeesSixParametersInOrderWithTheirDefaults)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        const auto& expected = expectedParameters[i];
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (100), expected.name);
        // The default comes back normalised to 0..1, so it is converted to plain units first; 0 dB
        // is not 0 on a gain range of -40 to 20.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);
        EXPECT_EQ (p->isAutomatable(), expected.automatable) << expected.id;
    }
    // Index 4 is the "bypass" row; the host must get the same object, not a copy.
    EXPECT_EQ (processor.getBypassParameter(), params[4]);
}

TEST (Parameters, GainsSnapToTheirGridAndRange)
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    auto* gain = processor.valueTreeState.getParameter (ParamIDs::inputGain);
    struct Case { float requested, expected; };
    // 1.234 dB snaps to 1.2; requests outside the range stop at its ends, -40 and 20.
    for (auto c : { Case { 1.234f, 1.2f }, Case { -100.0f, -40.0f }, Case { 100.0f, 20.0f } })
    {
        gain->setValueNotifyingHost (gain->convertTo0to1 (c.requested));
        EXPECT_NEAR (processor.valueTreeState.getRawParameterValue (ParamIDs::inputGain)->load(), c.expected, 1e-4f);
    }
}
