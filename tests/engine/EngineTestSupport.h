#pragma once

#include "TestSignals.h"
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

// Runs the signal through the engine in place, in blocks of the prepared size.
void processInBlocks (ChannelEngine& engine, std::vector<float>& signal);

// How a B-H loop looks over its last period, from consecutive scope pairs of a periodic signal.
struct LoopShape
{
    double closureError; // largest B difference from the period before, relative to peak B
    double oddError;     // largest |(H, B) + (H, B) half a period later|, relative to the peaks
    double signedArea;   // shoelace area in A/m x T: positive when counter-clockwise
};

LoopShape describeLoop (const std::vector<ScopePair>& pairs, int pairsPerPeriod);

std::vector<ScopePair> drainScope (ScopeRing& ring);

double rms (const float* data, int n);
double peak (const float* data, int n);
double toDb (double linear);
