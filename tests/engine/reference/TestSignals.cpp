/*
 * Makes repeatable test signals: seeded noise filtered to pink and scaled to a measured RMS, and
 * sines that start at phase zero. Programme::render picks one by kind, while benchmarkProgrammes()
 * pairs each kind with its settings. Those settings are not applied to the samples, so whoever
 * plays a programme has to set them.
 */
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

std::vector<float> makePinkNoise (int numSamples, double rmsDbfs, std::uint32_t seed)
{
    std::uint64_t state = 0x9e3779b97f4a7c15ull ^ seed;
    const auto white = [&state]
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fit a double exactly; dividing by 2^52 and subtracting 1 gives values
        // from -1 up to just below 1.
        return (double) (state >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    };

    // Paul Kellett's weighted sum of first-order low-passes: within 0.05 dB of -3 dB per octave
    // above 10 Hz at 44.1 kHz.
    std::vector<double> pink ((size_t) numSamples);
    double b[7] {};
    for (auto& sample : pink)
    {
        const double w = white();
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        // b[6] is read before it is updated, so it adds the previous white sample, not the current
        // one.
        sample = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
    }

    double sumOfSquares = 0.0;
    for (auto sample : pink)
        sumOfSquares += sample * sample;
    // The floor of 1 avoids 0/0 for an empty signal, whose gain then becomes 0.
    const double rms = std::sqrt (sumOfSquares / std::max (1, numSamples));
    const double gain = rms > 0.0 ? std::pow (10.0, rmsDbfs / 20.0) / rms : 0.0;

    std::vector<float> signal ((size_t) numSamples);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (float) (pink[i] * gain);
    return signal;
}

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, int numSamples)
{
    std::vector<float> signal ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        signal[(size_t) i] = (float) (amplitude * std::sin (6.283185307179586 * frequency * i / sampleRate));
    return signal;
}

std::vector<float> Programme::render (double sampleRate, int numSamples, int channel) const
{
    switch (kind)
    {
        // The seed depends on the channel alone, so channel 0 gets the same noise at every sample
        // rate.
        case pinkNoise: return makePinkNoise (numSamples, -12.0, (std::uint32_t) channel + 1);
        case sine1k:    return makeSine (1000.0, 1.0, sampleRate, numSamples);
        case worstCase: return makeSine (15000.0, 1.0, sampleRate, numSamples);
        case silence:   break;
    }
    return std::vector<float> ((size_t) numSamples, 0.0f);
}

const std::vector<Programme>& benchmarkProgrammes()
{
    static const std::vector<Programme> programmes {
        { Programme::silence, "silence", 0.0f, 0.0f },
        { Programme::pinkNoise, "pink-12dBFS", 0.0f, 0.0f },
        { Programme::sine1k, "sine1k0dBFS", 0.0f, 0.0f },
        { Programme::worstCase, "worstCase", 20.0f, 100.0f },
    };
    return programmes;
}
