/*
 * Runs one channel, or two in step, through input gain, a per-sample model, a DC blocker and
 * output gain, either at the base rate or at four times that rate. prepare must succeed first;
 * until then process writes silence. Calls are cut into pieces no longer than the prepared block,
 * because the oversampling buffers are sized for it. Filter and ramp state carries over from piece
 * to piece, and a piece whose output is not finite resets the engine and is replaced by silence.
 */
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
    // The non-finite test comes first because std::clamp would pass NaN through.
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
    // A finite target is kept and the ramp jumps to it; the resting value is used only when the
    // target itself is lost.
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
        // The bound is tested first so that 4 * size cannot overflow an int. If only the second
        // resize fails, the buffers no longer match in size, and clearing prepared keeps process
        // from using them.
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

    // 20 ms in samples, at least 1: 960 at 48 kHz.
    const int rampLength = std::max (1, (int) ((double) rate * rampSeconds));
    inputGainRamp.setLength (rampLength);
    outputGainRamp.setLength (rampLength);

    latencySamples = (oversamplingOff == 0) ? oversampledLatency : 0;

    dcPrevInput = dcPrevOutput = 0.0f;
    // Close to 1 at usual rates, about 0.99929 at 44.1 kHz; the higher the rate, the closer.
    dcCoefficient = 1.0f - dcBlockerRadiansPerSecond / rate;

    scopeRing.markRestart();
    decimationCounter = 0;

    updateCoefficients();

    // Processing reads this copy, so a later change of oversamplingOff has no effect on the path
    // until the next prepare.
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

    // With a block size of 512, a call of 1000 samples runs as pieces of 512 and 488.
    for (int offset = 0; offset < n; offset += blockSize)
        processPiece (in + offset, out + offset, std::min (blockSize, n - offset));
}

void ChannelEngine::processPair (ChannelEngine& first, ChannelEngine& second, const float* firstIn, const float* secondIn,
                                 float* firstOut, float* secondOut, int n) noexcept
{
    if (n <= 0)
        return;

    if (! first.pairsWith (second))
    {
        first.process (firstIn, firstOut, n);
        second.process (secondIn, secondOut, n);
        return;
    }

    for (int offset = 0; offset < n; offset += first.blockSize)
        processPiecePair (first, second, firstIn + offset, secondIn + offset, firstOut + offset, secondOut + offset,
                          std::min (first.blockSize, n - offset));
}

// Equal block sizes let both engines be cut at the same offsets, and equal settings put them on
// the same path. An engine must not pair with itself, as its state would advance twice per sample.
bool ChannelEngine::pairsWith (const ChannelEngine& other) const noexcept
{
    return prepared && other.prepared && this != &other && blockSize == other.blockSize
        && preparedOversamplingOff == other.preparedOversamplingOff;
}

void ChannelEngine::processPiece (const float* in, float* out, int n) noexcept
{
    // The path follows what the buffers were prepared for, never the requested setting.
    if (preparedOversamplingOff == 1)
        processAtBaseRate (in, out, n);
    else
        processOversampled (in, out, n);

    silenceIfNonFinite (out, n);
}

void ChannelEngine::processPiecePair (ChannelEngine& first, ChannelEngine& second, const float* firstIn, const float* secondIn,
                                      float* firstOut, float* secondOut, int n) noexcept
{
    if (first.preparedOversamplingOff == 1)
    {
        for (int i = 0; i < n; ++i)
        {
            float x = first.baseRateInput (firstIn[i]);
            float y = second.baseRateInput (secondIn[i]);
            // x and y are changed in place and hold the model's output afterwards.
            processSamplePair (first, second, x, y, 32);
            firstOut[i] = first.baseRateOutput (x);
            secondOut[i] = second.baseRateOutput (y);
        }
    }
    else
    {
        // Both channels are upsampled before the model loop, which steps through the two 4x
        // buffers together, and both are brought down after it.
        first.upsampleInput (firstIn, firstOut, n);
        second.upsampleInput (secondIn, secondOut, n);

        float* const firstAt4x = first.oversampler.buffer4x.data();
        float* const secondAt4x = second.oversampler.buffer4x.data();
        const int numModelSamples = n * first.oversampler.factor;
        for (int i = 0; i < numModelSamples; ++i)
            processSamplePair (first, second, firstAt4x[i], secondAt4x[i], 128);

        first.downsampleOutput (firstOut, n);
        second.downsampleOutput (secondOut, n);
    }

    first.silenceIfNonFinite (firstOut, n);
    second.silenceIfNonFinite (secondOut, n);
}

void ChannelEngine::silenceIfNonFinite (float* out, int n) noexcept
{
    // One bad sample silences the whole piece. The reset matters as much: a NaN held in a feedback
    // state would otherwise spoil later pieces too.
    if (std::any_of (out, out + n, isNonFinite))
    {
        reset();
        std::fill (out, out + n, 0.0f);
    }
}

void ChannelEngine::processAtBaseRate (const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = baseRateOutput (processSample (baseRateInput (in[i]), 32));
}

float ChannelEngine::baseRateInput (float x) noexcept
{
    return sanitiseInput (x) * inputGainRamp.next();
}

float ChannelEngine::baseRateOutput (float y) noexcept
{
    return blockDc (y) * outputGainRamp.next();
}

void ChannelEngine::processOversampled (const float* in, float* out, int n) noexcept
{
    upsampleInput (in, out, n);

    float* const at4x = oversampler.buffer4x.data();
    const int numModelSamples = n * oversampler.factor;
    for (int i = 0; i < numModelSamples; ++i)
        at4x[i] = processSample (at4x[i], 128);

    downsampleOutput (out, n);
}

void ChannelEngine::upsampleInput (const float* in, float* out, int n) noexcept
{
    float* const at2x = oversampler.buffer2x.data();
    // out holds the cleaned and gained input until downsampleOutput overwrites it. Each sample is
    // read before it is written, so in and out may be the same buffer.
    for (int i = 0; i < n; ++i)
        out[i] = sanitiseInput (in[i]) * inputGainRamp.next();

    // Each stage doubles the length: 64 samples become 128 and then 256. downsampleOutput goes
    // back through the same buffers in reverse.
    upsample2x (out, n, at2x, oversampler.upStages[0]);
    upsample2x (at2x, 2 * n, oversampler.buffer4x.data(), oversampler.upStages[1]);
}

void ChannelEngine::downsampleOutput (float* out, int n) noexcept
{
    float* const at2x = oversampler.buffer2x.data();
    downsample2x (oversampler.buffer4x.data(), n * oversampler.factor, at2x, oversampler.downStages[0]);
    downsample2x (at2x, 2 * n, out, oversampler.downStages[1]);

    for (int i = 0; i < n; ++i)
        out[i] = blockDc (out[i]) * outputGainRamp.next();
}

float ChannelEngine::blockDc (float x) noexcept
{
    // Only changes of the input are added. For a constant input the difference is 0 and the output
    // decays by the coefficient at each sample.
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

    // Healthy ramps are left alone, so a reset does not disturb a gain that is still moving. The
    // four gains rest at 1, the amount at 0.
    for (auto* gainRamp : { &inputGainRamp, &outputGainRamp, &driveGainRamp, &outputCompensationRamp })
        restoreIfNonFinite (*gainRamp, 1.0f);
    restoreIfNonFinite (amountRamp, 0.0f);
}

void ChannelEngine::setSmoothedTarget (LinearRamp& ramp, float value) noexcept
{
    if (isNonFinite (value))
        return;

    // Snapping skips the ramp. Otherwise a value within 1e-9 of the target does not restart it,
    // and the negated test also lets a new value replace a NaN target.
    if (snapTargets)
        ramp.jumpTo (value);
    else if (! (std::abs (value - ramp.target) < 1e-9f))
        ramp.rampTo (value);
}
