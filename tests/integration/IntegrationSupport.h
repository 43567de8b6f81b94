#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

// The freshly built bundle and headless host, as the build tree knows them.
juce::File builtBundle();
juce::File headlessHost();

// Loads the built bundle through the headless host's code, failing the test if it cannot.
std::unique_ptr<HostedPlugin> loadBuiltPlugin (double sampleRate = 48000.0, int blockSize = 512);

struct HostRun
{
    int exitCode = -1;
    juce::String output;
};

enum class HostOutput { all, reportOnly };

// Runs the headless host program with these arguments and waits for it (at most 30 s). The
// output is stdout and stderr together, or stdout alone (the report, e.g. JSON).
HostRun runHost (const juce::StringArray& arguments, HostOutput = HostOutput::all);

// A folder for a test's files, removed with the object.
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File operator/ (const juce::String& name) const { return folder.getChildFile (name); }
    juce::File folder;
};

// Writes a sine at `frequency` (half scale) into a 32-bit float WAV file.
void writeToneFile (const juce::File&, int channels, double sampleRate, int samples, double frequency = 440.0);

struct WavContents
{
    double sampleRate = 0.0;
    juce::AudioBuffer<float> samples;
};

WavContents readWavFile (const juce::File&);
