#pragma once

#include <cstdint>
#include <vector>

// Pink noise (-3 dB per octave) at an RMS level in dBFS; the same seed gives the same noise.
std::vector<float> makePinkNoise (int numSamples, double rmsDbfs, std::uint32_t seed);

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, int numSamples);

// What the speed and accuracy of the engine are measured on, with the settings each is played at.
struct Programme
{
    enum Kind { silence, pinkNoise, sine1k, worstCase };

    Kind kind;
    const char* name;
    float inputGainDb;
    float hysteresisPercent;

    // One channel's worth; each channel of pink noise is its own.
    std::vector<float> render (double sampleRate, int numSamples, int channel) const;
};

// Silence, pink noise at -12 dBFS, a 0 dBFS 1 kHz sine (all at the default settings) and the
// worst case: a full-scale 15 kHz sine at +20 dB input gain and 100 % Hysteresis.
const std::vector<Programme>& benchmarkProgrammes();
