/*
 * Defines the parameter and state identifiers and builds the layout from which the processor's
 * value tree is made. The processor looks its raw values up by the same identifiers, so each one
 * has to match an entry of the layout.
 */
#include "processor/Parameters.h"

namespace ParamIDs
{
    const juce::String inputGain { "inputGain" };
    const juce::String outputGain { "outputGain" };
    // Shown to the user as "Character"; its raw value is the choice index 0 to 2.
    const juce::String preset { "preset" };
    // Shown to the user as "Hysteresis", in percent.
    const juce::String crossover { "crossover" };
    const juce::String bypass { "bypass" };
    const juce::String oversampling { "oversampling" };
}

namespace StateStatics
{
    const juce::Identifier stateVersion { "stateVersion" };
    const juce::Identifier pluginVersion { "pluginVersion" };
    const juce::Identifier writerStateVersion { "writerStateVersion" };
}

namespace
{
    // Every float parameter made here moves in steps of 0.1 and defaults to 0, so its range has to
    // contain 0.
    std::unique_ptr<juce::AudioParameterFloat> makeFloat (const juce::String& id, const juce::String& name,
                                                          float start, float end, const juce::String& label)
    {
        return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                            juce::NormalisableRange<float> (start, end, 0.1f), 0.0f,
                                                            juce::AudioParameterFloatAttributes().withLabel (label));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The raw value of a choice is its index, so the order of the entries is part of their
    // meaning: for oversampling 0 is "4x" and 1 is "Off", which the processor tests with a 0.5
    // threshold. Oversampling is closed to automation; changing it silences the output and
    // prepares the engines again.
    layout.add (makeFloat (ParamIDs::inputGain, "Input Gain", -40.0f, 20.0f, "dB"),
                makeFloat (ParamIDs::outputGain, "Output Gain", -40.0f, 20.0f, "dB"),
                makeFloat (ParamIDs::crossover, "Hysteresis", 0.0f, 100.0f, "%"),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::preset, 1 }, "Character",
                                                              juce::StringArray { "Mode 1", "Mode 2", "Mode 3" }, 0),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ParamIDs::bypass, 1 }, "Bypass", false),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ParamIDs::oversampling, 1 }, "Oversampling",
                                                              juce::StringArray { "4x", "Off" }, 0,
                                                              juce::AudioParameterChoiceAttributes().withAutomatable (false)));
    return layout;
}
