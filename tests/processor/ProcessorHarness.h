#pragma once

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// The processor's private state, for tests only.
struct PluginProcessorTestAccess
{
    static ChannelEngine& engine (PluginProcessor& p, int channel) { return p.engines[channel]; }
    static double sampleRate (const PluginProcessor& p) { return p.sampleRate; }
    static int maxBlockSize (const PluginProcessor& p) { return p.maxBlockSize; }
    static int oversamplingOff (const PluginProcessor& p) { return p.oversamplingOff; }
    static int currentMode (const PluginProcessor& p) { return p.currentMode; }
    static ModeSwitchState modeSwitchState (const PluginProcessor& p) { return p.modeSwitchState; }
    static float modeFade (const PluginProcessor& p) { return p.modeFade; }
    static float levelMatchGain (const PluginProcessor& p, int c) { return p.levelMatchGain[c]; }
    static int modeHoldLength (const PluginProcessor& p) { return p.modeHoldLength; }
    static CrossfadeRamp& bypassRamp (PluginProcessor& p) { return p.bypassRamp; }
    static int dryWriteIndex (const PluginProcessor& p) { return p.dryWriteIndex; }
    static float outputFade (const PluginProcessor& p) { return p.outputFade; }
    static std::atomic<int>& handshake (PluginProcessor& p) { return p.oversamplingHandshake; }
    static juce::uint32 lastProcessMs (const PluginProcessor& p) { return p.lastProcessMs.load(); }
    static int lastBlockSize (const PluginProcessor& p) { return p.lastBlockSize.load(); }

    static void setLevels (PluginProcessor& p, float wetMeanSquare, float dryMeanSquare)
    {
        for (int c = 0; c < 2; ++c)
        {
            p.wetMeanSquare[c] = wetMeanSquare;
            p.dryMeanSquare[c] = dryMeanSquare;
        }
    }
};

using Access = PluginProcessorTestAccess;

// A processor on the test thread, which is JUCE's message thread.
struct ProcessorHarness
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();

    PluginProcessor& p() { return *processor; }

    // Sets a parameter in its own units (dB, %, choice index, 0/1) as a host would.
    void set (const juce::String& id, float value)
    {
        auto* param = processor->valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // Sets "oversampling" and lets the message thread run the switch it triggers.
    void switchOversampling (bool off)
    {
        set (ParamIDs::oversampling, off ? 1.0f : 0.0f);
        processor->handleUpdateNowIfNeeded();
    }

    void prepare (double rate, int blockSize) { processor->prepareToPlay (rate, blockSize); }

    void process (juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    // Runs a whole signal through in host blocks of the given size; returns every channel.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, int blockSize)
    {
        auto output = input;
        const auto length = (int) input[0].size();

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, length - start);
            juce::AudioBuffer<float> buffer ((int) input.size(), n);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

            process (buffer);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, output[(size_t) c].begin() + start);
        }

        return output;
    }
};

inline std::vector<float> sine (int length, float frequency, float amplitude, double rate = 48000.0, float phase = 0.0f)
{
    std::vector<float> s ((size_t) length);
    for (int i = 0; i < length; ++i)
        s[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate + phase);
    return s;
}

inline std::vector<std::vector<float>> stereo (const std::vector<float>& left, const std::vector<float>& right)
{
    return { left, right };
}

inline float largestStep (const std::vector<float>& s, size_t from, size_t to)
{
    auto step = 0.0f;
    for (auto i = juce::jmax ((size_t) 1, from); i < to; ++i)
        step = juce::jmax (step, std::abs (s[i] - s[i - 1]));
    return step;
}

// Polls until the condition holds. The deadline only ever fails a test: false means it never held.
template <typename Condition>
bool waitUntil (Condition condition, std::chrono::milliseconds deadline = std::chrono::minutes (1))
{
    const auto giveUp = std::chrono::steady_clock::now() + deadline;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// Counts the latency changes a host is told about.
struct LatencyListener : juce::AudioProcessorListener
{
    std::atomic<int> notices { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++notices;
    }
};

// Plays the host's audio thread: blocks under the callback lock, as JUCE's VST3 client runs them.
class AudioThread
{
public:
    using BlockFunction = std::function<void (juce::AudioBuffer<float>&)>;

    AudioThread (PluginProcessor& processorToRun, BlockFunction blockFunction)
        : processor (processorToRun), onBlock (std::move (blockFunction)),
          thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        keepRunning = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocksProcessed { 0 };

private:
    void run()
    {
        while (keepRunning)
        {
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                onBlock (buffer);
            }
            ++blocksProcessed;
            // A host leaves time between blocks; the message thread needs it to take the lock.
            // A whole millisecond: the Windows build rounds shorter sleeps down to a bare yield,
            // after which this thread takes the lock straight back and the message thread starves.
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    }

    PluginProcessor& processor;
    BlockFunction onBlock;
    juce::AudioBuffer<float> buffer;
    std::atomic<bool> keepRunning { true };
    std::thread thread;
};
