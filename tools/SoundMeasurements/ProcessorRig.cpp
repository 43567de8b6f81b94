/*
 * Runs the plug-in's processor without a host and supplies the test sine and the single-frequency
 * measurement used on its output. A rig sets its parameters and prepares the processor once, in
 * the constructor; after that, successive run() calls continue from the state the last one left.
 * This lets a caller settle the processor first and measure afterwards. Scope pairs gather in the
 * processor's ring during run() and are taken out separately.
 */
#include "ProcessorRig.h"

#include "processor/Parameters.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
}

ProcessorRig::ProcessorRig (const Settings& settings)
    : processor (std::make_unique<PluginProcessor>()),
      rate (settings.sampleRate),
      blockSize (settings.blockSize)
{
    // The parameters are set before prepareToPlay(), so the processor is prepared with them
    // already in place.
    setParameter (ParamIDs::preset, (float) settings.character);
    setParameter (ParamIDs::crossover, settings.hysteresisPercent);
    setParameter (ParamIDs::inputGain, settings.inputGainDb);
    // The choice index runs against the flag: 0 is on, 1 is off.
    setParameter (ParamIDs::oversampling, settings.oversampling ? 0.0f : 1.0f);
    processor->setPlayConfigDetails (2, 2, rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
}

ProcessorRig::~ProcessorRig()
{
    processor->releaseResources();
}

void ProcessorRig::setParameter (const juce::String& id, float plainValue)
{
    auto* parameter = processor->valueTreeState.getParameter (id);
    jassert (parameter != nullptr);
    // The notifying setter takes a value from 0 to 1, so the plain value is first mapped through
    // the parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

std::vector<float> ProcessorRig::run (const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int total = (int) input.size();
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 1000 samples at block size 512 run as 512 and 488.
        const int n = std::min (blockSize, total - start);
        // The last argument keeps the memory already allocated when the block shrinks.
        buffer.setSize (2, n, false, false, true);
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, input.data() + start, n);
        // Works in place, so the buffer holds the output from here on.
        processor->processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, output.begin() + start);
    }
    return output;
}

std::vector<ScopePair> ProcessorRig::takeScopePairs()
{
    std::vector<ScopePair> pairs;
    ScopePair pair;
    auto& ring = processor->getScopeRing();
    while (ring.pop (pair))
        pairs.push_back (pair);
    return pairs;
}

std::vector<float> makeSine (double frequency, double amplitude, double sampleRate, int numSamples)
{
    std::vector<float> signal ((size_t) numSamples);
    // The phase starts at zero on each call, so an unbroken tone has to be made in one piece and
    // then split.
    for (int i = 0; i < numSamples; ++i)
        signal[(size_t) i] = (float) (amplitude * std::sin (twoPi * frequency * i / sampleRate));
    return signal;
}

double toneAmplitude (const float* data, int n, double frequency, double sampleRate)
{
    // Correlates the signal with a cosine and a sine, which makes the result independent of phase.
    // Over whole periods a sine of amplitude 0.5 sums to 0.5 * n / 2 in one of them, and 2 / n
    // scales that back to 0.5, while other harmonics cancel out. n must be above zero.
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double phase = twoPi * frequency * i / sampleRate;
        re += data[i] * std::cos (phase);
        im += data[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / n;
}

const char* characterName (int character)
{
    static const char* const names[] { "Mode 1", "Mode 2", "Mode 3" };
    // An index out of range gets the nearest name instead of reading past the array.
    return names[juce::jlimit (0, 2, character)];
}
