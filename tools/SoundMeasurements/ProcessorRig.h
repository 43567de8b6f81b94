#pragma once

#include "processor/PluginProcessor.h"

#include <memory>
#include <vector>

// The plug-in's processor driven offline with one signal on both channels, set up as a user
// would through its parameters.
class ProcessorRig
{
public:
    struct Settings
    {
        int character = 0;           // "preset" choice index
        float hysteresisPercent = 0.0f;
        float inputGainDb = 0.0f;
        bool oversampling = true;
        double sampleRate = 48000.0;
        int blockSize = 512;
    };

    explicit ProcessorRig (const Settings& settings);
    ~ProcessorRig();

    // Processes the signal through both channels in host-sized blocks; returns the left output.
    std::vector<float> run (const std::vector<float>& input);

    // Takes every (H, B) pair the left channel's model has published since the last call.
    std::vector<ScopePair> takeScopePairs();

    double sampleRate() const noexcept { return rate; }

private:
    void setParameter (const juce::String& id, float plainValue);

    std::unique_ptr<PluginProcessor> processor;
    double rate;
    int blockSize;
};

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, int numSamples);

// Amplitude of the component at exactly `frequency` in a window of whole periods.
double toneAmplitude (const float* data, int n, double frequency, double sampleRate);

const char* characterName (int character);
