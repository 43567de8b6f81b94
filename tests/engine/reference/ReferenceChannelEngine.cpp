/*
 * Runs one channel of the transformer model in plain sample-by-sample steps. process cuts the
 * input into pieces of at most the prepared block size; a piece goes through the input gain,
 * optional 4x upsampling, the magnetic model, decimation, a DC blocker and the output gain.
 * prepare has to come first: it sizes the buffers and has updateCoefficients derive ramps, core,
 * coupling and output filter from the profile. The hysteresis amount can then move the core's
 * reversibility while audio runs. If a piece ends up non-finite, the signal state is cleared and
 * the piece becomes silence.
 */
#include "ReferenceChannelEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Two precisions on purpose of use: the float value scales permeability and the output flux, the
// double one belongs to the loss correction, where rounding would leave a false rate of change.
const float mu0 = 1.2566371e-6f;
const double mu0Double = 1.25663706143591729e-6;
const float twoPi = 6.2831855f;
// The limits for the adaptive coupling are about 1 and 200000 times mu0.
const float minPermeability = 1.2566e-6f;
const float maxPermeability = 0.25131997f;

// The centre plus twice the sum of the pairs is 0.49999478 + 2 * 0.2500026 = 1, so a constant
// passes at unit gain.
const float halfbandCentre = 0.49999478f;
// The taps at odd distances 1, 3, ..., 25 from the centre; those at even distances are 0.
const float halfbandPairs[13] {
    0.31657627f,    -0.10102597f,  0.05551601f,   -0.034691125f,  0.02249181f,
    -0.014563182f,  0.009209157f,  -0.005589597f, 0.0031999385f, -0.0016901093f,
    0.0007960846f, -0.00031347384f, 8.679034e-05f,
};

// NaN and infinities become 0, and finite input is held to 16, about 24 dB above full scale.
float sanitise (float x)
{
    return std::isfinite (x) ? std::clamp (x, -16.0f, 16.0f) : 0.0f;
}

// Leaves a healthy ramp running. A broken one jumps to its target if that is finite, otherwise to
// the resting value.
void restoreIfNonFinite (ReferenceChannelEngine::Ramp& ramp, float restingValue)
{
    if (! std::isfinite (ramp.current) || ! std::isfinite (ramp.target) || ! std::isfinite (ramp.step))
        ramp.jumpTo (std::isfinite (ramp.target) ? ramp.target : restingValue);
}
} // namespace

float ReferenceChannelEngine::Ramp::next()
{
    if (remaining <= 0)
        return current;
    // The last step takes the target itself, so rounding in the added steps does not remain. The
    // equality tests in setLength and processSample depend on that.
    current = remaining == 1 ? target : current + step;
    --remaining;
    return current;
}

void ReferenceChannelEngine::Ramp::jumpTo (float value)
{
    current = target = value;
    step = 0.0f;
    remaining = 0;
}

// Starts from the current value, so a new target in mid-ramp causes no jump. length must be
// positive; the callers here clamp it to at least 1.
void ReferenceChannelEngine::Ramp::rampTo (float value)
{
    target = value;
    remaining = length;
    step = (value - current) / (float) length;
}

void ReferenceChannelEngine::Ramp::setLength (int newLength)
{
    length = newLength;
    if (current == target)
    {
        step = 0.0f;
        remaining = 0;
    }
    else
    {
        // A ramp still under way starts again from where it is and takes the full new length.
        rampTo (target);
    }
}

float ReferenceChannelEngine::Halfband::process (float x)
{
    // The input is stored before the taps are read, so a delay of 0 means x itself. The largest
    // delay used is 26 + 25 = 51, so a single wrap by 53 is enough.
    buffer[index] = x;
    const auto at = [this] (int delay) { return buffer[index >= delay ? index - delay : index - delay + 53]; };

    float y = halfbandCentre * at (26);
    for (int p = 0; p < 13; ++p)
        y += halfbandPairs[p] * (at (26 - (2 * p + 1)) + at (26 + (2 * p + 1)));

    index = index == 52 ? 0 : index + 1;
    return y;
}

// Unusable rates (NaN, infinite, zero or negative) become 44100, while finite ones are clamped, so
// 4000 becomes 8000. The rate must be stored before updateCoefficients, which reads it.
void ReferenceChannelEngine::prepare (float newSampleRate, int newBlockSize)
{
    float rate = newSampleRate;
    if (! std::isfinite (rate) || ! (rate > 0.0f))
        rate = 44100.0f;
    rate = std::clamp (rate, 8000.0f, 768000.0f);
    const int size = std::max (1, newBlockSize);

    if (oversamplingOff == 0)
    {
        at4x.assign ((size_t) (4 * size), 0.0f);
        at2x.assign ((size_t) (2 * size), 0.0f);
        for (auto* stage : { &upStages[0], &upStages[1], &downStages[0], &downStages[1] })
            *stage = Halfband();
    }

    sampleRate = rate;
    blockSize = size;

    // These two ramps advance at the base rate, 960 steps for 20 ms at 48 kHz. The other three
    // advance at the model rate and get their length in updateCoefficients.
    const int rampLength = std::max (1, (int) ((double) rate * 0.02));
    inputGainRamp.setLength (rampLength);
    outputGainRamp.setLength (rampLength);

    dcPrevInput = dcPrevOutput = 0.0f;
    // 31.415928 is 2 pi * 5, a corner near 5 Hz. At 48 kHz the coefficient is about 0.99935.
    dcCoefficient = 1.0f - 31.415928f / rate;

    updateCoefficients();

    // processPiece follows this copy, so changing oversamplingOff later does not switch the path
    // before the next prepare has sized its buffers.
    preparedOversamplingOff = oversamplingOff;
    prepared = true;
}

void ReferenceChannelEngine::process (const float* in, float* out, int n)
{
    if (n <= 0)
        return;

    if (! prepared)
    {
        std::fill (out, out + n, 0.0f);
        return;
    }

    // The oversampling buffers hold blockSize input samples, so with a size of 512 a call with
    // 1200 samples runs as 512, 512 and 176.
    for (int offset = 0; offset < n; offset += blockSize)
        processPiece (in + offset, out + offset, std::min (blockSize, n - offset));
}

void ReferenceChannelEngine::processPiece (const float* in, float* out, int n)
{
    // One-pole DC blocker. Its state is in members, so it carries on from piece to piece.
    const auto blockDc = [this] (float x)
    {
        const float d = dcPrevOutput * dcCoefficient + (x - dcPrevInput);
        dcPrevInput = x;
        dcPrevOutput = d;
        return d;
    };

    if (preparedOversamplingOff == 1)
    {
        for (int i = 0; i < n; ++i)
        {
            const float inputGain = inputGainRamp.next();
            const float outputGain = outputGainRamp.next();
            out[i] = blockDc (processSample (sanitise (in[i]) * inputGain)) * outputGain;
        }
    }
    else
    {
        // out doubles as scratch space for the input after gain. in[i] is read before out[i] is
        // written, so both may be the same buffer.
        for (int i = 0; i < n; ++i)
            out[i] = sanitise (in[i]) * inputGainRamp.next();

        // Zeros between the samples halve the level, which the factor 2 makes up for.
        for (int i = 0; i < n; ++i)
        {
            at2x[(size_t) (2 * i)] = 2.0f * upStages[0].process (out[i]);
            at2x[(size_t) (2 * i + 1)] = 2.0f * upStages[0].process (0.0f);
        }
        for (int i = 0; i < 2 * n; ++i)
        {
            at4x[(size_t) (2 * i)] = 2.0f * upStages[1].process (at2x[(size_t) i]);
            at4x[(size_t) (2 * i + 1)] = 2.0f * upStages[1].process (0.0f);
        }

        // The model state and its three ramps advance four times per input sample here.
        for (int i = 0; i < 4 * n; ++i)
            at4x[(size_t) i] = processSample (at4x[(size_t) i]);

        // Every sample goes through the decimators; only those at even positions are kept.
        for (int i = 0; i < 4 * n; ++i)
        {
            const float y = downStages[0].process (at4x[(size_t) i]);
            if (i % 2 == 0)
                at2x[(size_t) (i / 2)] = y;
        }
        for (int i = 0; i < 2 * n; ++i)
        {
            const float y = downStages[1].process (at2x[(size_t) i]);
            if (i % 2 == 0)
                out[i / 2] = y;
        }

        for (int i = 0; i < n; ++i)
            out[i] = blockDc (out[i]) * outputGainRamp.next();
    }

    // The filters feed back their own output, so one NaN would stay in them for good. The whole
    // piece is silenced, including samples before the bad one.
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (out[i]))
        {
            reset();
            std::fill (out, out + n, 0.0f);
            return;
        }
    }
}

void ReferenceChannelEngine::reset()
{
    for (auto* stage : { &upStages[0], &upStages[1], &downStages[0], &downStages[1] })
        *stage = Halfband();
    std::fill (at2x.begin(), at2x.end(), 0.0f);
    std::fill (at4x.begin(), at4x.end(), 0.0f);

    // The coupling drifts with the signal, so it goes back to its base values along with the
    // cleared history. Finite ramps keep their position.
    couplingInductance = baseCouplingInductance;
    couplingCoefficient = baseCouplingCoefficient;
    core.clearHistory();
    previousB = 0.0;
    couplingPrevInput = couplingPrevOutput = 0.0f;
    resonantFilter.s1 = resonantFilter.s2 = resonantFilter.s3 = 0.0f;
    onePoleState = 0.0f;

    dcPrevInput = dcPrevOutput = 0.0f;

    for (auto* gainRamp : { &inputGainRamp, &outputGainRamp, &driveGainRamp, &outputCompensationRamp })
        restoreIfNonFinite (*gainRamp, 1.0f);
    restoreIfNonFinite (amountRamp, 0.0f);
}

void ReferenceChannelEngine::setSmoothedTarget (Ramp& ramp, float value)
{
    if (! std::isfinite (value))
        return;

    // Repeating the same target leaves a running ramp alone. Restarting it on every call would
    // stretch the remaining distance over the full length again, and the value would merely creep
    // towards its target.
    if (snapTargets)
        ramp.jumpTo (value);
    else if (! (std::abs (value - ramp.target) < 1e-9f))
        ramp.rampTo (value);
}

// Initial slope of the magnetisation curve, raised by the alpha feedback. For c = 0.85, ms =
// 550000, a = 30 and alpha = 1e-4, chi is 5194.4 and the result 5194.4 / 0.48056 + 1 = 10810. The
// floor of 0.1 keeps the divisor positive when alpha * chi nears or passes 1.
float ReferenceChannelEngine::relativePermeability (float reversibility) const
{
    const float chi = reversibility * profile.ms / (3.0f * profile.a);
    return chi / std::max (0.1f, 1.0f - profile.alpha * chi) + 1.0f;
}

void ReferenceChannelEngine::updateCoefficients()
{
    float fs = oversamplingOff == 0 ? sampleRate * 4.0f : sampleRate;
    // Without a positive rate the calculation falls back to 44100 Hz, where 20 ms are 882 samples.
    int rampLength = 882;
    if (fs > 0.0f)
        rampLength = std::max (1, (int) ((double) fs * 0.02));
    else
        fs = 44100.0f;

    driveGainRamp.setLength (rampLength);
    outputCompensationRamp.setLength (rampLength);
    amountRamp.setLength (rampLength);

    core.ms = profile.ms;
    core.a = profile.a;
    core.alpha = profile.alpha;
    core.k = profile.k;
    core.c = profile.c;
    core.clearHistory();

    // With 0.0 as the first argument, std::max returns 0.0 for NaN as well as for negative values.
    eddyCoefficient = std::max (0.0, (double) profile.eddyLoss);
    excessCoefficient = std::max (0.0, (double) profile.excessLoss);
    modelRate = fs;
    lossEnabled = eddyCoefficient > 0.0 || excessCoefficient > 0.0;
    previousB = 0.0;

    profileC = profile.c;
    // An input of 1 drives the field to 5a. The gain below undoes the small-signal flux this
    // gives: for index 0, 1 / (150 * 10810 * mu0) = 0.4908.
    drive = 5.0f * profile.a;
    const float initialPermeability = mu0 * relativePermeability (profileC);
    normalisingGain = 1.0f / (drive * initialPermeability + 1e-7f);

    const float period = 1.0f / fs;
    couplingResistance = profile.sourceResistance + profile.seriesResistance;
    modelPeriod = period;
    adaptiveCoupling = couplingResistance > 0.0f && profile.inductanceFactor > 0.0f;
    inductanceSmoothing = std::exp (-period / 0.002f);

    const float inductance = adaptiveCoupling
                           ? std::clamp (initialPermeability, minPermeability, maxPermeability) * profile.inductanceFactor
                           : profile.magnetisingInductance;
    // A coefficient of 1 makes the coupling pass its input unchanged, which is the result when
    // there is no resistance or no inductance. Otherwise it is tau / (tau + period): 4.528 ms
    // against 5.2 us at 192 kHz gives 0.99885.
    float coefficient = 1.0f;
    if (adaptiveCoupling || (couplingResistance > 0.0f && inductance > 0.0f))
    {
        const float tau = inductance / couplingResistance;
        coefficient = tau / (tau + period);
    }
    couplingCoefficient = baseCouplingCoefficient = coefficient;
    couplingInductance = baseCouplingInductance = inductance;

    // Needs profileC and drive from above, and replaces the core.c and normalisingGain set there
    // with those for the amount now in force.
    applyHysteresisAmount (amountRamp.current);

    designOutputFilter (fs, period);

    couplingPrevInput = couplingPrevOutput = 0.0f;
    onePoleState = 0.0f;
}

void ReferenceChannelEngine::applyHysteresisAmount (float amount)
{
    appliedAmount = amount;

    if (modeCurve.targetC > 0.0f && amount > 0.0f)
    {
        // Moves quickly at first and levels off: an amount of 0.5 covers 0.75 of the way, so from
        // 0.85 towards 0.55 it gives 0.625.
        const float c = profileC - (2.0f * amount - amount * amount) * (profileC - modeCurve.targetC);
        core.c = c;
        normalisingGain = 1.0f / (relativePermeability (c) * mu0 * drive + 1e-7f);
        // A lower c also lowers the measured permeability. This ratio scales the coupling
        // inductance back up, so the bass corner does not rise with the amount.
        couplingRatio = relativePermeability (profileC) / relativePermeability (c);

        // The cap of 9 keeps i + 1 inside the 11 entries. Amount 1 gives i = 9 and f = 1, which is
        // the last entry.
        const int i = std::min ((int) (10.0f * amount), 9);
        const float f = 10.0f * amount - (float) i;
        const float db = modeCurve.makeupDb[i] + (modeCurve.makeupDb[i + 1] - modeCurve.makeupDb[i]) * f;
        makeupGain = std::pow (10.0f, db / 20.0f);
    }
    else
    {
        core.c = profileC;
        couplingRatio = 1.0f;
        makeupGain = 1.0f;
        normalisingGain = 1.0f / (relativePermeability (profileC) * mu0 * drive + 1e-7f);
    }
}

float ReferenceChannelEngine::processSample (float x)
{
    // First-order high-pass using the coefficient left by the previous sample; the adaptation
    // further down takes effect on the next one.
    const float coupled = couplingCoefficient * (x + couplingPrevOutput - couplingPrevInput);
    couplingPrevInput = x;
    couplingPrevOutput = coupled;

    const float driveGain = driveGainRamp.next();
    const float outputCompensation = outputCompensationRamp.next();
    const float amount = amountRamp.next();
    // The amount is constant outside a ramp, so the power and divisions behind it are worked out
    // just while it moves.
    if (amount != appliedAmount)
        applyHysteresisAmount (amount);

    const float field = coupled * drive * driveGain;

    double correctedField = field;
    if (lossEnabled)
    {
        // The cached slope belongs to the direction of the last step, so it is computed anew if
        // the direction has changed since.
        const double s = core.cachedDirection == core.direction ? core.cachedSlope : core.slope (core.m, core.h, core.direction);
        // Estimates dB/dt with the eddy loss already counted in: the loss lowers the field, which
        // lowers B by the slope, hence the division. Holding the slope at 0 or above keeps the
        // divisor at 1 or more.
        const double beta = ((core.m + (double) field) * mu0Double - previousB) * modelRate
                          / (modelRate * eddyCoefficient * mu0Double * std::max (s, 0.0) + 1.0);
        correctedField = (double) field - referenceLossTerm (eddyCoefficient, excessCoefficient, beta);
    }

    const double magnetisation = core.step (correctedField);
    core.commit();

    if (adaptiveCoupling)
    {
        const float permeability = std::clamp (((float) core.cachedSlope + 1.0f) * mu0, minPermeability, maxPermeability);
        const float w = inductanceSmoothing;
        // Smooths the inductance with a 2 ms time constant, so the coupling corner does not jump
        // with the slope from sample to sample.
        couplingInductance = permeability * profile.inductanceFactor * couplingRatio * (1.0f - w) + w * couplingInductance;
        const float tau = couplingInductance / couplingResistance;
        couplingCoefficient = tau / (tau + modelPeriod);
    }

    const float flux = ((float) magnetisation + field) * mu0;
    // Formed from the same double expression as the B in beta, with the uncorrected field. A copy
    // rounded to float would show a change in B even at rest and keep the loss term working.
    previousB = (magnetisation + (double) field) * mu0Double;

    const float v = flux * normalisingGain * outputCompensation * makeupGain;

    if (resonantFilterActive)
    {
        // Transposed direct form II. For a plain gain the other coefficients are 0 and y is b0 *
        // v.
        auto& f = resonantFilter;
        const float y = f.b0 * v + f.s1;
        f.s1 = f.b1 * v - f.a1 * y + f.s2;
        f.s2 = f.b2 * v - f.a2 * y + f.s3;
        f.s3 = f.b3 * v - f.a3 * y;
        return y;
    }

    onePoleState = (1.0f - onePoleCoefficient) * v + onePoleCoefficient * onePoleState;
    return onePoleState;
}

// Output types scale the middle capacitance by the turns ratio. For 17 / 10 that is 3e-11 * (1 + 1
// / 0.7) = 7.29e-11, or 7.89e-11 in total. Ratios near 1 are left out because the division would
// blow up.
float ReferenceChannelEngine::effectiveCapacitance (float ratio) const
{
    float c1 = profile.windingCapacitance[1];
    if (! (profile.isInputType || ratio <= 0.0f || std::abs (ratio - 1.0f) < 0.01f))
        c1 *= ratio > 1.0f ? (1.0f + 1.0f / (ratio - 1.0f)) : ratio;
    return (c1 + profile.windingCapacitance[0]) + profile.windingCapacitance[2];
}

void ReferenceChannelEngine::designOutputFilter (float fs, float period)
{
    resonantFilterActive = false;
    onePoleCoefficient = 0.0f;

    const float C = effectiveCapacitance ((float) profile.turnsSecondary / (float) profile.turnsPrimary);
    if (profile.filterInductance > 1e-9f && C > 1e-15f)
    {
        const float R = std::max (1e-7f, profile.sourceResistance + profile.primaryResistance);
        const float load = std::max (1.0f, profile.loadResistance);
        const bool hasZobel = profile.zobelResistance > 0.0f && profile.zobelCapacitance > 0.0f;

        float zeroTimeConstant = 0.0f;
        const float windingC = profile.windingCapacitance[1];
        // The zero is used when its corner is below 0.4 fs. With 212 ohms and 3e-11 the corner is
        // about 25 MHz, so it drops out at ordinary rates.
        if (! profile.isInputType && windingC > 0.0f && 1.0f / (twoPi * windingC * R) < 0.4f * fs)
            zeroTimeConstant = R * windingC;

        designResonantFilter (fs, profile.filterInductance, C, R, load, hasZobel, zeroTimeConstant);
        resonantFilter.s1 = resonantFilter.s2 = resonantFilter.s3 = 0.0f;
        resonantFilterActive = true;
        return;
    }

    if (profile.loadResistance > 0.0f && profile.leakageInductance > 0.0f)
    {
        const float corner = profile.loadResistance / (twoPi * profile.leakageInductance);
        // A corner at or above 0.45 fs leaves the coefficient at 0, and the low-pass then returns
        // its input.
        if (corner < 0.45f * fs)
            onePoleCoefficient = std::exp (-twoPi * corner * period);
    }
}

// The bilinear transform (K = 2 fs, no prewarping) of a source R driving L into C and the load,
// with a Zobel network Rz + Cz across the output (third order) or a zero 1 + tau s (second).
void ReferenceChannelEngine::designResonantFilter (float fs, float L, float C, float R, float load,
                                                   bool hasZobel, float zeroTimeConstant)
{
    auto& f = resonantFilter;
    f = OutputFilter();

    const float f0 = 1.0f / (twoPi * std::sqrt (L * C));
    // Near Nyquist the unwarped transform would misplace the resonance, so the filter becomes its
    // DC gain, load / (R + load).
    if (f0 > 0.4f * fs)
    {
        f.b0 = (float) (double) (load / (R + load));
        return;
    }

    const double K = 2.0 * (double) fs;
    const double K2 = K * K;
    const double K3 = K2 * K;
    double Rz = 0.0, Cz = 0.0;
    if (hasZobel)
    {
        Rz = profile.zobelResistance;
        Cz = profile.zobelCapacitance;
    }
    else
    {
        const double qDenominator = (double) R * C * load + L;
        const double q = qDenominator > 0.0 ? std::sqrt (((double) load + R) * L * C * load) / qDenominator : 1.0;
        // A sharp resonance without a Zobel network gets a damping one: a fifth of sqrt (L / C) in
        // resistance and, from L / (rz * rz), 25 times C.
        if (q > 5.0)
        {
            const float rz = std::sqrt (L / C) / 5.0f;
            Rz = rz;
            Cz = L / (rz * rz);
        }
    }

    // zeroTimeConstant plays no part in this third-order case.
    if (Rz > 0.0)
    {
        const double e0 = (double) R + load;
        const double e1 = (double) L + (double) R * C * load + R * Rz * Cz + (double) R * Cz * load + load * Rz * Cz;
        const double e2 = (double) L * ((double) C * load + Rz * Cz + Cz * load) + (double) R * C * load * Rz * Cz;
        const double e3 = (double) L * C * load * Rz * Cz;
        // N is the leading denominator coefficient; dividing by it lets the filter run with an
        // implied a0 of 1.
        const double N = e3 * K3 + e2 * K2 + e1 * K + e0;
        const double r = load * Rz * Cz * K;
        // The numerator is load times 1, 3, 3, 1 plus r times 1, 1, -1, -1. It sums to 8 * load at
        // DC and to 0 at Nyquist.
        f.b0 = (float) ((load + r) / N);
        f.b1 = (float) ((3.0 * load + r) / N);
        f.b2 = (float) ((3.0 * load - r) / N);
        f.b3 = (float) ((load - r) / N);
        f.a1 = (float) ((3.0 * e0 + e1 * K - e2 * K2 - 3.0 * e3 * K3) / N);
        f.a2 = (float) ((3.0 * e0 - e1 * K - e2 * K2 + 3.0 * e3 * K3) / N);
        f.a3 = (float) ((e0 - e1 * K + e2 * K2 - e3 * K3) / N);
        return;
    }

    // Second order, from (R + sL)(1 + sC * load) + load. With tau at 0 the numerator is the plain
    // low-pass pattern 1, 2, 1, and b3 and a3 keep their values from the fresh OutputFilter.
    const double tau = zeroTimeConstant;
    const double d2 = (double) L * C * load;
    const double d1 = (double) L + (double) R * C * load;
    const double d0 = (double) R + load;
    const double N = d2 * K2 + d1 * K + d0;
    f.b0 = (float) (load * (1.0 + tau * K) / N);
    f.b1 = (float) (2.0 * load / N);
    f.b2 = (float) (load * (1.0 - tau * K) / N);
    f.a1 = (float) (2.0 * (d0 - d2 * K2) / N);
    f.a2 = (float) ((d2 * K2 - d1 * K + d0) / N);
}
