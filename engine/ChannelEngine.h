#pragma once

#include "engine/JilesAthertonCore.h"
#include "engine/LinearRamp.h"
#include "engine/ModeCurve.h"
#include "engine/Oversampler.h"
#include "engine/ResonantFilter.h"
#include "engine/ScopeRing.h"
#include "engine/TransformerProfile.h"

// One channel of the transformer model: gain ramps, input clamp, optional 4x oversampling,
// coupling high-pass, Jiles-Atherton core with loss correction, output filter, DC blocker.
// The processor writes several members directly (profile, modeCurve, oversamplingOff,
// snapTargets), so they are public; everything runs on one thread at a time except the
// scope ring.
class alignas (64) ChannelEngine
{
public:
    ChannelEngine();
    ChannelEngine (const ChannelEngine&) = delete;
    ChannelEngine& operator= (const ChannelEngine&) = delete;

    static constexpr int oversampledLatency = 39;
    static constexpr float inputLimit = 16.0f;

    void prepare (float newSampleRate, int newBlockSize);

    // n may exceed blockSize (the block is cut); in may equal out. Silence while unprepared.
    void process (const float* in, float* out, int n) noexcept;
    void processOversampled (const float* in, float* out, int n) noexcept;
    // Both engines of a stereo pair, each with exactly what process gives it; their cores are
    // solved side by side, which takes less time than one after the other.
    static void processPair (ChannelEngine& first, ChannelEngine& second, const float* firstIn, const float* secondIn,
                             float* firstOut, float* secondOut, int n) noexcept;

    // Clears the signal state; keeps ramps, coefficients, profile and scope ring.
    void reset() noexcept;

    void setSmoothedTarget (LinearRamp& ramp, float value) noexcept;

    void updateCoefficients() noexcept;
    void applyHysteresisAmount (float amount) noexcept;
    float processSample (float x, int decimation) noexcept;
    float outputFilter (float x) noexcept;

    TransformerProfile profile;
    Oversampler oversampler;
    int oversamplingOff = 1;
    LinearRamp inputGainRamp;
    LinearRamp outputGainRamp;
    float sampleRate = 44100.0f;
    int blockSize = 512;
    bool prepared = false;
    bool snapTargets = true;
    int preparedOversamplingOff = 1;
    ScopeRing scopeRing;
    int decimationCounter = 0;
    int latencySamples = 0;
    float dcCoefficient = 0.0f;
    float dcPrevInput = 0.0f;
    float dcPrevOutput = 0.0f;

    JilesAthertonCore core;
    double eddyCoefficient = 0.0;
    double excessCoefficient = 0.0;
    double modelRate = 44100.0;
    bool lossEnabled = false;
    double previousB = 0.0;
    float drive = 100.0f;
    float normalisingGain = 1.0f;
    LinearRamp amountRamp { 0.0f, 0.0f, 0.0f, 1, 0 };
    ModeCurve modeCurve;
    float appliedAmount = 0.0f;
    float profileC = 0.85f;
    float couplingRatio = 1.0f;
    float makeupGain = 1.0f;
    float couplingCoefficient = 1.0f;
    float baseCouplingCoefficient = 1.0f;
    float couplingPrevOutput = 0.0f;
    float couplingPrevInput = 0.0f;
    ResonantFilter resonantFilter;
    bool resonantFilterActive = false;
    float onePoleCoefficient = 0.0f;
    float onePoleState = 0.0f;
    float couplingResistance = 150.0f;
    float modelPeriod = 1.0f / 44100.0f;
    float couplingInductance = 1.0f;
    float baseCouplingInductance = 1.0f;
    float inductanceSmoothing = 0.999f;
    bool adaptiveCoupling = false;
    LinearRamp driveGainRamp;
    LinearRamp outputCompensationRamp;

private:
    // What a model sample hands the core, and what it keeps for after the core's step.
    struct CoreInput
    {
        double correctedField;
        float field;
        float outputCompensation;
    };

    CoreInput coreInput (float x) noexcept;
    float sampleFromCore (const CoreInput& input, int decimation) noexcept;
    static void processSamplePair (ChannelEngine& first, ChannelEngine& second, float& x, float& y, int decimation) noexcept;

    bool pairsWith (const ChannelEngine& other) const noexcept;
    void processPiece (const float* in, float* out, int n) noexcept;
    static void processPiecePair (ChannelEngine& first, ChannelEngine& second, const float* firstIn, const float* secondIn,
                                  float* firstOut, float* secondOut, int n) noexcept;
    void processAtBaseRate (const float* in, float* out, int n) noexcept;
    float baseRateInput (float x) noexcept;
    float baseRateOutput (float y) noexcept;
    // The oversampled path around its model samples: gain and upsampling into the 4x buffer,
    // then downsampling, DC blocking and gain into out.
    void upsampleInput (const float* in, float* out, int n) noexcept;
    void downsampleOutput (float* out, int n) noexcept;
    void silenceIfNonFinite (float* out, int n) noexcept;
    float blockDc (float x) noexcept;
    float relativePermeability (float reversibility) const noexcept;
    void designOutputFilter (float fs, float period) noexcept;
};
