#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

inline constexpr const char* pluginName = "Kestrine Vesk";
inline constexpr const char* vendorName = "Quorvel";
inline constexpr const char* versionString = "1.0.0";

// The editor and the processor address parameters only through these IDs; the host hashes
// them into its parameter IDs, so they never change.
namespace ParamIDs
{
    extern const juce::String inputGain;
    extern const juce::String outputGain;
    extern const juce::String preset;
    extern const juce::String crossover;
    extern const juce::String bypass;
    extern const juce::String oversampling;
}

namespace StateStatics
{
    extern const juce::Identifier stateVersion;
    extern const juce::Identifier pluginVersion;
    extern const juce::Identifier writerStateVersion;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
