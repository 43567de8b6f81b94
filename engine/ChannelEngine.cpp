#include "engine/ChannelEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr float defaultSampleRate = 44100.0f;
constexpr float lowestSampleRate = 8000.0f;
constexpr float highestSampleRate = 768000.0f;
constexpr double rampSeconds = 0.02;
constexpr float dcBlockerRadiansPerSecond = 31.415928f; // a 5 Hz corner

// All exponent bits set: infinity or NaN. A bit test, so it holds under any float setting.
bool isNonFinite (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u;
}

float sanitiseInput (float x) noexcept
{
    return isNonFinite (x) ? 0.0f : std::clamp (x, -ChannelEngine::inputLimit, ChannelEngine::inputLimit);
}

float validSampleRate (float rate) noexcept
{
    if (isNonFinite (rate) || ! (rate > 0.0f))
        return defaultSampleRate;
    return std::clamp (rate, lowestSampleRate, highestSampleRate);
}

void restoreIfNonFinite (LinearRamp& ramp, float restingValue) noexcept
{
    if (isNonFinite (ramp.current) || isNonFinite (ramp.target) || isNonFinite (ramp.step))
        ramp.jumpTo (isNonFinite (ramp.target) ? restingValue : ramp.target);
}
} // namespace

ChannelEngine::ChannelEngine()
{
    // A Character switch copies a profile in on the audio thread; the name must not allocate.
    profile.name.reserve (64);
}

void ChannelEngine::prepare (float newSampleRate, int newBlockSize)
{
    const float rate = validSampleRate (newSampleRate);
    const int size = std::max (1, newBlockSize);

    if (oversamplingOff == 0)
    {
        const bool allocated = size <= INT_MAX / 4
                            && oversampler.buffer4x.resize (4 * size)
                            && oversampler.buffer2x.resize (2 * size);
        if (! allocated)
        {
            prepared = false;
            return;
        }
        oversampler.factor = 4;
        oversampler.baseRate = rate;
        oversampler.oversampledRate = rate * 4.0f;
        oversampler.reset();
    }

    sampleRate = rate;
    blockSize = size;

    const int rampLength = std::max (1, (int) ((double) rate * rampSeconds));
    inputGainRamp.setLength (rampLength);
    outputGainRamp.setLength (rampLength);

    latencySamples = (oversamplingOff == 0) ? oversampledLatency : 0;

    dcPrevInput = dcPrevOutput = 0.0f;
    dcCoefficient = 1.0f - dcBlockerRadiansPerSecond / rate;

    scopeRing.markRestart();
    decimationCounter = 0;

    updateCoefficients();

    preparedOversamplingOff = oversamplingOff;
    prepared = true;
}

void ChannelEngine::process (const float* in, float* out, int n) noexcept
{
    if (n <= 0)
        return;

    if (! prepared)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }

    for (int offset = 0; offset < n; offset += blockSize)
        processPiece (in + offset, out + offset, std::min (blockSize, n - offset));
}

void ChannelEngine::processPiece (const float* in, float* out, int n) noexcept
{
    // The path follows what the buffers were prepared for, never the requested setting.
    if (preparedOversamplingOff == 1)
        processAtBaseRate (in, out, n);
    else
        processOversampled (in, out, n);

    if (std::any_of (out, out + n, isNonFinite))
    {
        reset();
        std::fill (out, out + n, 0.0f);
    }
}

void ChannelEngine::processAtBaseRate (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float inputGain = inputGainRamp.next();
        const float outputGain = outputGainRamp.next();
        const float y = processSample (sanitiseInput (in[i]) * inputGain, 32);
        out[i] = blockDc (y) * outputGain;
    }
}

void ChannelEngine::processOversampled (const float* in, float* out, int n) noexcept
{
    float* const at2x = oversampler.buffer2x.data();
    float* const at4x = oversampler.buffer4x.data();

    for (int i = 0; i < n; ++i)
        out[i] = sanitiseInput (in[i]) * inputGainRamp.next();

    upsample2x (out, n, at2x, oversampler.upStages[0]);
    upsample2x (at2x, 2 * n, at4x, oversampler.upStages[1]);

    const int numModelSamples = n * oversampler.factor;
    for (int i = 0; i < numModelSamples; ++i)
        at4x[i] = processSample (at4x[i], 128);

    downsample2x (at4x, numModelSamples, at2x, oversampler.downStages[0]);
    downsample2x (at2x, 2 * n, out, oversampler.downStages[1]);

    for (int i = 0; i < n; ++i)
        out[i] = blockDc (out[i]) * outputGainRamp.next();
}

float ChannelEngine::blockDc (float x) noexcept
{
    const float d = dcPrevOutput * dcCoefficient + (x - dcPrevInput);
    dcPrevInput = x;
    dcPrevOutput = d;
    return d;
}

void ChannelEngine::reset() noexcept
{
    oversampler.reset();

    couplingInductance = baseCouplingInductance;
    couplingCoefficient = baseCouplingCoefficient;
    core.clearHistory();
    previousB = 0.0;
    couplingPrevInput = couplingPrevOutput = 0.0f;
    resonantFilter.clearState();
    onePoleState = 0.0f;

    dcPrevInput = dcPrevOutput = 0.0f;

    for (auto* gainRamp : { &inputGainRamp, &outputGainRamp, &driveGainRamp, &outputCompensationRamp })
        restoreIfNonFinite (*gainRamp, 1.0f);
    restoreIfNonFinite (amountRamp, 0.0f);
}

void ChannelEngine::setSmoothedTarget (LinearRamp& ramp, float value) noexcept
{
    if (isNonFinite (value))
        return;

    if (snapTargets)
        ramp.jumpTo (value);
    else if (! (std::abs (value - ramp.target) < 1e-9f))
        ramp.rampTo (value);
}
