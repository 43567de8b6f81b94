#pragma once

#include "engine/ChannelEngine.h"

#include <memory>
#include <vector>

// What the processor gives an engine at its default parameters: input -8.4 dB, drive and
// output compensation at a drive factor of 1, output gain 1 (so levels read as the model's).
struct EngineSettings
{
    int profileIndex = 0;
    int oversamplingOff = 0;
    float sampleRate = 48000.0f;
    int blockSize = 512;
    float inputGain = 0.38018940f;
    float outputGain = 1.0f;
    float driveGain = 0.81997385f;
    float outputCompensation = 1.0439988f;
    float amount = 0.0f;
    float targetC = 0.0f;
};

// Flushes denormals on this thread, as the processor does around every block.
void flushDenormals();

std::unique_ptr<ChannelEngine> makeEngine (const EngineSettings& settings);

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, int numSamples);

// Runs the signal through the engine in place, in blocks of the prepared size.
void processInBlocks (ChannelEngine& engine, std::vector<float>& signal);

double rms (const float* data, int n);
double peak (const float* data, int n);
double toDb (double linear);
