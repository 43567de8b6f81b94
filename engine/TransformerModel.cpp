// The transformer model's part of ChannelEngine: coefficients from the profile, the hysteresis
// amount, and one model sample from the coupling high-pass to the output filter.
#include "engine/ChannelEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float mu0 = 1.2566371e-6f;
// The double value serves the loss path, which differences B between samples; the float one is
// enough for gains and flux.
constexpr double mu0Double = 1.25663706143591729e-6; // 4 pi 1e-7
constexpr float twoPi = 6.2831855f;
// These limits are about 1 and 200000 times mu0. They keep the clamped permeability positive, so
// the inductance derived from it never reaches zero.
constexpr float minPermeability = 1.2566e-6f;
constexpr float maxPermeability = 0.25131997f;
constexpr float inductanceSmoothingSeconds = 0.002f;
} // namespace

// Initial slope of the core for a given reversible share, raised by the alpha feedback. With
// reversibility 0.85, ms 550000, a 30 and alpha 1e-4, chi is 5194, the divisor 0.481 and the
// result about 10810. The 0.1 floor limits the feedback to a tenfold rise and keeps the divisor
// from reaching zero or turning negative.
float ChannelEngine::relativePermeability (float reversibility) const noexcept
{
    const float chi = reversibility * profile.ms / (3.0f * profile.a);
    const float chiEffective = chi / std::max (0.1f, 1.0f - profile.alpha * chi);
    return chiEffective + 1.0f;
}

void ChannelEngine::updateCoefficients() noexcept
{
    // The model runs at four times the sample rate unless oversampling is off, and all periods and
    // ramps below follow that rate. The ramps last 20 ms: 3840 steps at 192 kHz, or 882 at the
    // 44.1 kHz fallback.
    float fs = (oversamplingOff == 0) ? sampleRate * 4.0f : sampleRate;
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

    // std::max (0, NaN) gives 0: a missing coefficient switches its loss off.
    eddyCoefficient = std::max (0.0, (double) profile.eddyLoss);
    excessCoefficient = std::max (0.0, (double) profile.excessLoss);
    modelRate = fs;
    lossEnabled = eddyCoefficient > 0.0 || excessCoefficient > 0.0;
    // The loss term differences B against this value, so it restarts with the core's history; a
    // leftover would look like a jump of B in the first sample.
    previousB = 0.0;

    profileC = profile.c;
    // A coupled input of 1 at unity drive gain gives a field of five times a.
    drive = 5.0f * profile.a;
    const float initialPermeability = mu0 * relativePermeability (profileC);
    normalisingGain = 1.0f / (drive * initialPermeability + 1e-7f);

    const float period = 1.0f / fs;
    couplingResistance = profile.sourceResistance + profile.seriesResistance;
    modelPeriod = period;
    adaptiveCoupling = couplingResistance > 0.0f && profile.inductanceFactor > 0.0f;
    inductanceSmoothing = std::exp (-period / inductanceSmoothingSeconds);

    const float inductance = adaptiveCoupling
                           ? std::clamp (initialPermeability, minPermeability, maxPermeability) * profile.inductanceFactor
                           : profile.magnetisingInductance;
    // A coefficient of 1 from cleared state passes the input unchanged, so coupling without
    // resistance or inductance has no effect. Otherwise, 0.679 H over 150 ohms gives tau = 4.5 ms,
    // a corner near 35 Hz and, at 192 kHz, a coefficient of about 0.9989.
    float coefficient = 1.0f;
    if (adaptiveCoupling || (couplingResistance > 0.0f && inductance > 0.0f))
    {
        const float tau = inductance / couplingResistance;
        coefficient = tau / (tau + period);
    }
    couplingCoefficient = baseCouplingCoefficient = coefficient;
    couplingInductance = baseCouplingInductance = inductance;

    // Must follow profileC and drive, which it reads. It replaces the core.c and normalisingGain
    // set above with those for the amount the ramp has reached.
    applyHysteresisAmount (amountRamp.current);

    designOutputFilter (fs, period);

    couplingPrevInput = couplingPrevOutput = 0.0f;
    onePoleState = 0.0f;
}

// Chooses between the resonant filter, a one-pole low-pass and no filtering. A one-pole
// coefficient left at 0 makes outputFilter return its input.
void ChannelEngine::designOutputFilter (float fs, float period) noexcept
{
    resonantFilterActive = false;
    onePoleCoefficient = 0.0f;

    if (profile.filterInductance > 1e-9f)
    {
        // The casts matter: 17 over 10 turns must give 1.7, not the integer 1.
        const float turnsRatio = (float) profile.turnsSecondary / (float) profile.turnsPrimary;
        const float capacitance = effectiveCapacitance (profile, turnsRatio, profile.isInputType);
        if (capacitance > 1e-15f)
        {
            const float resistance = std::max (1e-7f, profile.sourceResistance + profile.primaryResistance);
            const float load = std::max (1.0f, profile.loadResistance);

            resonantFilter.hasZobel = profile.zobelResistance > 0.0f && profile.zobelCapacitance > 0.0f;
            resonantFilter.hasCapacitiveZero = false;
            resonantFilter.zeroTimeConstant = 0.0f;

            const float windingC = profile.windingCapacitance[1];
            if (! profile.isInputType && windingC > 0.0f)
            {
                // The zero is used only when it lies well inside the band. With 212 ohms and 3e-11
                // F it falls near 25 MHz, far above 0.4 * 192 kHz = 76.8 kHz, and stays off.
                const float zeroFrequency = 1.0f / (twoPi * windingC * resistance);
                if (zeroFrequency < 0.4f * fs)
                {
                    resonantFilter.hasCapacitiveZero = true;
                    resonantFilter.zeroTimeConstant = resistance * windingC;
                }
            }

            computeOutputFilter (resonantFilter, fs, profile.filterInductance, capacitance, resistance, load, profile);
            resonantFilter.clearState();
            resonantFilterActive = true;
            return;
        }
    }

    if (profile.loadResistance > 0.0f && profile.leakageInductance > 0.0f)
    {
        const float corner = profile.loadResistance / (twoPi * profile.leakageInductance);
        if (corner < 0.45f * fs)
            onePoleCoefficient = std::exp (-twoPi * corner * period);
    }
}

void ChannelEngine::applyHysteresisAmount (float amount) noexcept
{
    appliedAmount = amount;

    if (modeCurve.targetC > 0.0f && amount > 0.0f)
    {
        // 2x - x^2 = 1 - (1 - x)^2: steep at first, flat towards full hysteresis.
        const float weight = 2.0f * amount - amount * amount;
        const float c = profileC - weight * (profileC - modeCurve.targetC);
        core.c = c;
        normalisingGain = 1.0f / (relativePermeability (c) * mu0 * drive + 1e-7f);
        // sampleFromCore multiplies the inductance by this ratio, offsetting the permeability
        // change that the altered c brings, so the coupling corner does not drift with the amount.
        couplingRatio = relativePermeability (profileC) / relativePermeability (c);

        // Interpolates between tenths: 0.25 lies halfway between entries 2 and 3. The limit of 9
        // makes an amount of 1 use entry 9 with f = 1, which lands on entry 10 without reading
        // beyond it.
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

// The order is fixed: coreInput needs the core as the last sample left it, and sampleFromCore
// reads the magnetisation after the step is committed.
float ChannelEngine::processSample (float x, int decimation) noexcept
{
    const CoreInput input = coreInput (x);
    core.step (input.correctedField);
    core.commit();
    return sampleFromCore (input, decimation);
}

void ChannelEngine::processSamplePair (ChannelEngine& first, ChannelEngine& second, float& x, float& y, int decimation) noexcept
{
    const CoreInput firstInput = first.coreInput (x);
    const CoreInput secondInput = second.coreInput (y);
    JilesAthertonCore::stepPair (first.core, firstInput.correctedField, second.core, secondInput.correctedField);
    first.core.commit();
    second.core.commit();
    x = first.sampleFromCore (firstInput, decimation);
    y = second.sampleFromCore (secondInput, decimation);
}

ChannelEngine::CoreInput ChannelEngine::coreInput (float x) noexcept
{
    const float coupled = couplingCoefficient * (x + couplingPrevOutput - couplingPrevInput);
    couplingPrevInput = x;
    couplingPrevOutput = coupled;

    const float driveGain = driveGainRamp.next();
    const float outputCompensation = outputCompensationRamp.next();
    const float amount = amountRamp.next();
    // The ramp yields a new value only while moving, so the exact comparison spares the power and
    // divisions once it settles.
    if (amount != appliedAmount)
        applyHysteresisAmount (amount);

    const float field = coupled * drive * driveGain;
    if (! lossEnabled)
        return { field, field, outputCompensation };

    // The cached slope serves only if it was computed for the current direction; otherwise it is
    // evaluated again.
    const double s = (core.cachedDirection == core.direction) ? core.cachedSlope
                                                               : core.slope (core.m, core.h, core.direction);
    // Rate of change of B over this sample, with the eddy field's own damping of M. The
    // damping depends on the last sample alone, so its division runs while the field is
    // still being computed.
    const double damping = modelRate / (modelRate * eddyCoefficient * mu0Double * std::max (s, 0.0) + 1.0);
    // B is predicted from the new field and the last sample's magnetisation, since the new one is
    // not known until the core steps.
    const double beta = ((core.m + (double) field) * mu0Double - previousB) * damping;
    return { (double) field - lossTerm (eddyCoefficient, excessCoefficient, beta), field, outputCompensation };
}

float ChannelEngine::sampleFromCore (const CoreInput& input, int decimation) noexcept
{
    const double magnetisation = core.m;
    const float field = input.field;
    if (adaptiveCoupling)
    {
        // B is mu0 * (M + H), so its slope is mu0 * (dM/dH + 1). The smoothed result sets the
        // coefficient for the next sample, which avoids solving the coupling and the core
        // together.
        const float permeability = std::clamp (((float) core.cachedSlope + 1.0f) * mu0, minPermeability, maxPermeability);
        const float w = inductanceSmoothing;
        couplingInductance = permeability * profile.inductanceFactor * couplingRatio * (1.0f - w) + w * couplingInductance;
        const float tau = couplingInductance / couplingResistance;
        couplingCoefficient = tau / (tau + modelPeriod);
    }

    const float flux = ((float) magnetisation + field) * mu0;
    // Kept exactly as the loss correction computes B: a float copy would leave a rounding gap
    // that the excess-loss term keeps stirring into a permanent noise floor.
    previousB = (magnetisation + (double) field) * mu0Double;

    const float level = flux * normalisingGain * input.outputCompensation * makeupGain;

    // Sends one pair per decimation samples to the scope; a value of 1 or less sends every one. A
    // full ring drops the pair without holding up the audio.
    if (++decimationCounter >= decimation)
    {
        decimationCounter = 0;
        scopeRing.push (field, flux);
    }

    return outputFilter (level);
}

float ChannelEngine::outputFilter (float x) noexcept
{
    if (resonantFilterActive)
        return resonantFilter.process (x);

    const float p = onePoleCoefficient;
    // The weights add up to 1, so a steady level passes at unity gain.
    const float y = (1.0f - p) * x + p * onePoleState;
    onePoleState = y;
    return y;
}
