#pragma once

#include "ReferenceJilesAthertonCore.h"

#include "engine/ModeCurve.h"
#include "engine/TransformerProfile.h"

#include <vector>

// One channel of the transformer model as a plain loop over the formulas: input clamp and gain,
// 4x half-band oversampling, coupling high-pass, loss correction, Jiles-Atherton core, output
// filter, DC blocker and output gain. It has the engine's public controls under the same
// names, so one driver serves both, but no scope and no care for speed: the engine's results
// are checked against it and its speed is the baseline the engine's is compared with.
class ReferenceChannelEngine
{
public:
    struct Ramp
    {
        float current = 1.0f;
        float target = 1.0f;
        float step = 0.0f;
        int length = 1;
        int remaining = 0;

        float next();
        void jumpTo (float value);
        void rampTo (float value);
        void setLength (int newLength);
    };

    void prepare (float newSampleRate, int newBlockSize);
    void process (const float* in, float* out, int n);
    void reset();
    void setSmoothedTarget (Ramp& ramp, float value);
    void updateCoefficients();
    void applyHysteresisAmount (float amount);

    TransformerProfile profile;
    ModeCurve modeCurve;
    int oversamplingOff = 1;
    bool snapTargets = true;
    int blockSize = 512;

    Ramp inputGainRamp;
    Ramp outputGainRamp;
    Ramp driveGainRamp;
    Ramp outputCompensationRamp;
    Ramp amountRamp { 0.0f, 0.0f, 0.0f, 1, 0 };

private:
    struct Halfband
    {
        float buffer[53] {};
        int index = 0;

        float process (float x);
    };

    struct OutputFilter
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f;
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    };

    void processPiece (const float* in, float* out, int n);
    float processSample (float x);
    float relativePermeability (float reversibility) const;
    void designOutputFilter (float fs, float period);
    float effectiveCapacitance (float ratio) const;
    void designResonantFilter (float fs, float L, float C, float R, float load, bool hasZobel, float zeroTimeConstant);

    float sampleRate = 44100.0f;
    bool prepared = false;
    int preparedOversamplingOff = 1;

    Halfband upStages[2];
    Halfband downStages[2];
    std::vector<float> at2x;
    std::vector<float> at4x;

    float dcCoefficient = 0.0f;
    float dcPrevInput = 0.0f;
    float dcPrevOutput = 0.0f;

    ReferenceJilesAthertonCore core;
    double eddyCoefficient = 0.0;
    double excessCoefficient = 0.0;
    double modelRate = 44100.0;
    bool lossEnabled = false;
    double previousB = 0.0;
    float drive = 100.0f;
    float normalisingGain = 1.0f;
    float appliedAmount = 0.0f;
    float profileC = 0.85f;
    float couplingRatio = 1.0f;
    float makeupGain = 1.0f;
    float couplingCoefficient = 1.0f;
    float baseCouplingCoefficient = 1.0f;
    float couplingPrevOutput = 0.0f;
    float couplingPrevInput = 0.0f;
    OutputFilter resonantFilter;
    bool resonantFilterActive = false;
    float onePoleCoefficient = 0.0f;
    float onePoleState = 0.0f;
    float couplingResistance = 150.0f;
    float modelPeriod = 1.0f / 44100.0f;
    float couplingInductance = 1.0f;
    float baseCouplingInductance = 1.0f;
    float inductanceSmoothing = 0.999f;
    bool adaptiveCoupling = false;
};
