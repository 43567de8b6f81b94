#pragma once

#include "PluginReport.h"

#include <optional>

// The host's command line: a command, its positional arguments and its options.
struct CommandLine
{
    juce::String command;
    juce::StringArray positional;
    bool json = false;
    std::optional<double> sampleRate;
    std::optional<int> blockSize;
    std::optional<int> width;
    juce::File png;
    std::vector<ParameterSetting> parameters;
};

// Fails with a message for an unknown option, a missing or malformed value, or a value out of
// its range (rate 8000 to 768000 Hz, block 1 to 65536 samples, width 1 to 8192 pixels).
std::optional<CommandLine> parseCommandLine (const juce::StringArray& arguments, juce::String& error);

extern const char* const usageText;
