/*
 * Gives the integration tests their common tools: loading the built plug-in in this process,
 * running the headless host as a child with a time limit, and writing and reading audio files.
 * Failures are recorded with the test framework here, but control still returns to the caller, who
 * has to check for a null plug-in, an exit code of -1 or empty contents before going on.
 */
#include "IntegrationSupport.h"

#include "Renderer.h"
#include "../CompiledInPath.h"
#include "../UniqueTempFolder.h"

#include <thread>

juce::File builtBundle() { return compiledInPath (KV_BUILT_BUNDLE); }
juce::File headlessHost() { return compiledInPath (KV_HEADLESS_HOST); }

std::unique_ptr<HostedPlugin> loadBuiltPlugin (double sampleRate, int blockSize)
{
    juce::String error;
    auto plugin = HostedPlugin::load (builtBundle(), sampleRate, blockSize, error);
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is
    // recorded and null is returned.
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

HostRun runHost (const juce::StringArray& arguments, HostOutput output)
{
    juce::StringArray command { headlessHost().getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    HostRun run;
    const auto streams = output == HostOutput::all ? juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr
                                                   : juce::ChildProcess::wantStdOut;
    // A host that cannot be started leaves the exit code at -1 and the output empty.
    if (! process.start (command, streams))
        return run;

    // Reading the output waits for the host to end, so one that runs on is stopped from aside.
    juce::WaitableEvent outputEnded;
    // A plain bool is enough: the watchdog writes it before it ends, and it is read only after the
    // join.
    bool timedOut = false;
    std::thread watchdog ([&] {
        // The wait returns false after 30 s without a signal. Killing the host then ends its
        // output, which lets the blocked read below return.
        if (! outputEnded.wait (30000))
        {
            timedOut = true;
            process.kill();
        }
    });
    run.output = process.readAllProcessOutput();
    outputEnded.signal();
    watchdog.join();

    // After a timeout the exit code stays at -1, so a killed host cannot pass for one that ended
    // by itself.
    if (! timedOut && process.waitForProcessToFinish (30000))
        run.exitCode = (int) process.getExitCode();
    return run;
}

ScratchFolder::ScratchFolder()
    : folder (createUniqueTempFolder ("kv-integration"))
{
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

void writeToneFile (const juce::File& file, int channels, double sampleRate, int samples, double frequency)
{
    juce::AudioBuffer<float> tone (channels, samples);
    for (int i = 0; i < samples; ++i)
        for (int c = 0; c < channels; ++c)
            tone.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));

    juce::String error;
    ASSERT_TRUE (writeWavFile (file, tone, sampleRate, error)) << error;
}

WavContents readWavFile (const juce::File& file)
{
    juce::String error, shortfall;
    auto reader = openAudioFile (file, error, shortfall);
    WavContents contents;
    if (reader == nullptr)
    {
        // The caller gets a sample rate of 0 and an empty buffer along with the recorded failure.
        ADD_FAILURE() << error;
        return contents;
    }
    EXPECT_TRUE (shortfall.isEmpty()) << shortfall;
    contents.sampleRate = reader->sampleRate;
    contents.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&contents.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return contents;
}
