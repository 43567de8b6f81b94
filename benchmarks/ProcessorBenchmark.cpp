// How much of one core the plug-in takes: the whole stereo processor in 512-sample blocks at
// every sample rate, oversampling setting, Character and programme, as a real-time factor from
// the mean block time and from the slowest block. Beside it, the two channel engines against
// the straightforward reference build on the same material, timed block by block in turn.
//
// With no --benchmark_filter it runs the processor matrix and the engine comparison at 48 kHz;
// --benchmark_filter=. runs the comparison at every rate as well.

#include <benchmark/benchmark.h>

#include "DriveLikeProcessor.h"
#include "ReferenceChannelEngine.h"
#include "TestSignals.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
constexpr int blockSize = 512;
// At 48 kHz this is 9600 samples, which the loops below cut down to 18 whole blocks.
constexpr double warmUpSeconds = 0.2;
constexpr double materialSeconds = 1.0;

const double sampleRates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
// The second alternative depends on rateName() spelling 48000 as "48kHz"; if that text changes,
// the comparison silently drops out of the default run.
const char* const defaultFilter = "^Processor/|^EngineVsReference/48kHz/";

struct Case
{
    double sampleRate;
    bool oversamplingOff;
    int character;
    const Programme* programme;

    // Joined with slashes so a filter can pick out one level: 48000 Hz, oversampling on and
    // character 0 give "48kHz/4x/Mode1/" followed by the programme's name.
    std::string name() const
    {
        return rateName() + (oversamplingOff ? "/Off/" : "/4x/") + "Mode" + std::to_string (character + 1) + "/" + programme->name;
    }

    std::string rateName() const
    {
        // 44100 is spelled out because the integer cast would turn it into "44kHz".
        return sampleRate == 44100.0 ? "44.1kHz" : std::to_string ((int) (sampleRate / 1000.0)) + "kHz";
    }

    // The same case in the form the bare engines take, so that they run with the gain and
    // hysteresis benchmarkProcessor() sets through parameters.
    ChannelSettings channelSettings() const
    {
        ChannelSettings settings;
        settings.character = character;
        settings.oversamplingOff = oversamplingOff;
        settings.sampleRate = (float) sampleRate;
        settings.blockSize = blockSize;
        settings.inputGainDb = programme->inputGainDb;
        settings.hysteresisPercent = programme->hysteresisPercent;
        return settings;
    }
};

// A second of the programme per channel, played round and round a block at a time.
class Material
{
public:
    explicit Material (const Case& c)
    {
        // Integer division drops the incomplete last block: 48000 samples become 93 blocks, or
        // 47616 samples, so reading a block never has to wrap in the middle.
        const int length = (int) (c.sampleRate * materialSeconds) / blockSize * blockSize;
        for (int channel = 0; channel < 2; ++channel)
            channels[channel] = c.programme->render (c.sampleRate, length, channel);
    }

    // The pointer is good for blockSize samples, because advance() leaves position at the start of
    // a whole block.
    const float* block (int channel) const { return channels[channel].data() + position; }

    // Both channels share one position, so this is called once per block, after both have been
    // read.
    void advance()
    {
        position += blockSize;
        // With 47616 samples the last block starts at 47104; the next step reaches 47616, where no
        // full block is left, and playback starts again at 0.
        if (position + blockSize > (int) channels[0].size())
            position = 0;
    }

private:
    std::vector<float> channels[2];
    int position = 0;
};

// Block times of one timed loop, reported as counters beside the benchmark's own.
class BlockTimes
{
public:
    // The playing time of one block, which is the deadline the factors are measured against: 512
    // samples at 48 kHz last about 10.67 ms.
    explicit BlockTimes (double sampleRate) : blockSeconds (blockSize / sampleRate) {}

    // Runs the work once, adds its duration to the statistics and returns it in seconds, so the
    // caller can pass the same figure on as the iteration time.
    template <typename Work>
    double time (Work&& work)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        total += seconds;
        worst = std::max (worst, seconds);
        ++count;
        return seconds;
    }

    // Before any block has been timed these return 0 instead of dividing by zero.
    double mean() const { return count > 0 ? total / count : 0.0; }
    // Audio time over computing time, so higher is faster: blocks of 10.67 ms computed in 0.1 ms
    // on average give about 107.
    double realTimeFactor() const { return total > 0.0 ? blockSeconds * count / total : 0.0; }
    double worstRealTimeFactor() const { return worst > 0.0 ? blockSeconds / worst : 0.0; }
    double totalSeconds() const { return total; }

    // The prefix keeps two sets of block times apart when one benchmark reports both.
    void report (benchmark::State& state, const std::string& prefix) const
    {
        state.counters[prefix + "xRT"] = realTimeFactor();
        state.counters[prefix + "worstBlockXRT"] = worstRealTimeFactor();
        state.counters[prefix + "meanBlock_us"] = mean() * 1e6;
        state.counters[prefix + "worstBlock_us"] = worst * 1e6;
    }

private:
    double blockSeconds;
    double total = 0.0;
    double worst = 0.0;
    long count = 0;
};

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that the
// host-facing setter expects. The id must name an existing parameter, since the result is used
// unchecked.
void setParameter (PluginProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// The processor as a host drives it; processBlock flushes denormals itself.
void benchmarkProcessor (benchmark::State& state, Case c)
{
    auto processor = std::make_unique<PluginProcessor>();
    setParameter (*processor, ParamIDs::preset, (float) c.character);
    setParameter (*processor, ParamIDs::oversampling, c.oversamplingOff ? 1.0f : 0.0f);
    setParameter (*processor, ParamIDs::inputGain, c.programme->inputGainDb);
    // The crossover parameter receives the programme's hysteresisPercent, the same number
    // channelSettings() gives the engines.
    setParameter (*processor, ParamIDs::crossover, c.programme->hysteresisPercent);
    // No message loop runs here, so an update left pending by the parameter changes is delivered
    // by hand before the processor is prepared.
    processor->handleUpdateNowIfNeeded();
    processor->prepareToPlay (c.sampleRate, blockSize);

    Material material (c);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // processBlock writes its output over its input, so the buffer has to be filled afresh for
    // each block.
    const auto playBlock = [&]
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom (channel, 0, material.block (channel), blockSize);
        material.advance();
    };

    // Untimed blocks first, so the start-up of the processor does not count towards the mean or
    // the slowest block.
    for (int i = 0; i < (int) (warmUpSeconds * c.sampleRate / blockSize); ++i)
    {
        playBlock();
        processor->processBlock (buffer, midi);
    }

    BlockTimes times (c.sampleRate);
    for (auto _ : state)
    {
        playBlock();
        // Only processBlock is inside the timed call; refilling the buffer stays outside. The
        // manual time takes effect because main() registers this benchmark with UseManualTime().
        state.SetIterationTime (times.time ([&] { processor->processBlock (buffer, midi); }));
    }
    times.report (state, "");
}

// A stereo pair of engines of one kind, set up as the processor sets up its own.
template <typename Engine>
struct EnginePair
{
    explicit EnginePair (const ChannelSettings& settings)
    {
        for (auto& engine : engines)
            prepareLikeProcessor (*engine, settings);
    }

    // As the processor plays them: the engine's pair together, the reference's one by one.
    void process (const Material& material)
    {
        // Each buffer is a true array, so sizeof gives the whole block, 512 floats or 2048 bytes.
        // This copy is part of the timed work, for both kinds of engine alike.
        for (int channel = 0; channel < 2; ++channel)
            std::memcpy (buffers[channel], material.block (channel), sizeof (buffers[channel]));

        // Decided at compile time, so the reference engine needs no processPair of its own.
        if constexpr (std::is_same_v<Engine, ChannelEngine>)
        {
            ChannelEngine::processPair (*engines[0], *engines[1], buffers[0], buffers[1], buffers[0], buffers[1], blockSize);
        }
        else
        {
            for (int channel = 0; channel < 2; ++channel)
                engines[channel]->process (buffers[channel], buffers[channel], blockSize);
        }
    }

    std::unique_ptr<Engine> engines[2] { std::make_unique<Engine>(), std::make_unique<Engine>() };
    float buffers[2][blockSize] {};
};

void benchmarkEngineAgainstReference (benchmark::State& state, Case c)
{
    // The engines are called directly here, without a processBlock around them to flush denormals.
    const juce::ScopedNoDenormals noDenormals;
    const auto settings = c.channelSettings();
    EnginePair<ChannelEngine> fast (settings);
    EnginePair<ReferenceChannelEngine> reference (settings);
    Material material (c);

    for (int i = 0; i < (int) (warmUpSeconds * c.sampleRate / blockSize); ++i)
    {
        fast.process (material);
        reference.process (material);
        material.advance();
    }

    BlockTimes fastTimes (c.sampleRate), referenceTimes (c.sampleRate);
    for (auto _ : state)
    {
        // Both engines get the same block, as the material moves on only after both have run; the
        // iteration time is the sum of the two.
        const double seconds = fastTimes.time ([&] { fast.process (material); })
                             + referenceTimes.time ([&] { reference.process (material); });
        state.SetIterationTime (seconds);
        material.advance();
    }

    fastTimes.report (state, "engine_");
    referenceTimes.report (state, "reference_");
    // Both totals cover the same number of blocks, so their ratio compares the means too: 2 s for
    // the reference against 0.5 s gives 4.
    state.counters["speedup"] = fastTimes.totalSeconds() > 0.0 ? referenceTimes.totalSeconds() / fastTimes.totalSeconds() : 0.0;
}

// Each case keeps a pointer to its programme, so the collection behind benchmarkProgrammes() has
// to outlive the benchmark runs.
std::vector<Case> everyCase()
{
    std::vector<Case> cases;
    for (double rate : sampleRates)
        for (bool off : { false, true })
            for (int character = 0; character < numCharacterModes; ++character)
                for (const auto& programme : benchmarkProgrammes())
                    cases.push_back ({ rate, off, character, &programme });
    return cases;
}

bool hasFilterArgument (int argc, char** argv)
{
    // Starts at 1 to skip the program's name. Comparing the 18 characters of the option's name
    // accepts it with any value after it.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp (argv[i], "--benchmark_filter", 18) == 0)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<char*> arguments (argv, argv + argc);
    // The argument list holds a bare pointer into this string, so the string must stay alive and
    // unchanged while the list is in use.
    std::string filterArgument = std::string ("--benchmark_filter=") + defaultFilter;
    if (! hasFilterArgument (argc, argv))
        arguments.push_back (filterArgument.data());
    int numArguments = (int) arguments.size();

    // Removes the options it recognises and lowers the count; whatever remains is reported as an
    // error just below.
    benchmark::Initialize (&numArguments, arguments.data());
    if (benchmark::ReportUnrecognizedArguments (numArguments, arguments.data()))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;

    // All cases are registered whatever the filter says; it is applied when the benchmarks run.
    // The case is passed by value, as the list it comes from is gone after the loop.
    for (const auto& c : everyCase())
        benchmark::RegisterBenchmark (("Processor/" + c.name()).c_str(), benchmarkProcessor, c)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);

    for (const auto& c : everyCase())
        benchmark::RegisterBenchmark (("EngineVsReference/" + c.name()).c_str(), benchmarkEngineAgainstReference, c)
            ->UseManualTime()
            ->Unit (benchmark::kMicrosecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
