/*
 * Runs the headless host as a command and judges it by its exit code, its printed text and the
 * file it writes. Success is status 0 and a usage mistake is status 2 with a message that names
 * the problem.
 */
#include "IntegrationSupport.h"

TEST (CommandLine, InfoPrintsIdentityParametersBusesAndLatencyAsText)
{
    const auto run = runHost ({ "info", builtBundle().getFullPathName() }, HostOutput::reportOnly);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The spaces between the columns are part of the expected text, so a change of alignment fails
    // here. The latency value itself is left open.
    for (const auto* expected : { "vendor:        Quorvel", "class id:       ABCDEF019182FAEB5176726C4B73766B",
                                  "sdk version:    VST 3.7.2", "Input Gain    dB     -40.0 dB  20.0 dB",
                                  "accepted: mono -> mono, stereo -> stereo", "latency samples:" })
        EXPECT_TRUE (run.output.contains (expected)) << expected << " in\n" << run.output;
}

TEST (CommandLine, UsageMistakesEndWithStatusTwoAndSayWhat)
{
    const auto bundle = builtBundle().getFullPathName();
    struct Case
    {
        juce::StringArray arguments;
        const char* complaint;
    };
    // Each case breaks one rule: an unknown command, a wrong number of arguments, an option that
    // does not fit the command, a missing or bad value, or an unknown option. A rate of 100, for
    // example, lies below the lowest accepted 8000 Hz.
    const Case cases[] = {
        { { "play", bundle }, "unknown command \"play\"" },
        { { "identity" }, "identity takes 1 argument, not 0" },
        { { "identity", bundle, "--png", "x.png" }, "--png does not apply to identity" },
        { { "latency", bundle, "--rate" }, "--rate needs a value" },
        { { "latency", bundle, "--rate", "100" }, "from 8000 to 768000 Hz" },
        { { "latency", bundle, "--param", "inputGain" }, "--param takes <name>=<value>" },
        { { "editor", bundle, "--width", "-5" }, "--width takes a size" },
        { { "parameters", bundle, "--verbose" }, "unknown option --verbose" },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (c.arguments);
        EXPECT_EQ (run.exitCode, 2) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.complaint)) << run.output;
    }

    // Asking for help is no mistake, so it ends with 0, and the usage text must be the very start
    // of the output.
    const auto help = runHost ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.output.startsWith ("usage: headless-host"));
}

TEST (CommandLine, DemoSignalWritesAShortStereoGroove)
{
    ScratchFolder scratch;
    const auto run = runHost ({ "demo-signal", (scratch / "demo.wav").getFullPathName(), "--rate", "44100" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto demo = readWavFile (scratch / "demo.wav");
    EXPECT_EQ (demo.sampleRate, 44100.0);
    EXPECT_EQ (demo.samples.getNumChannels(), 2);
    // Four bars of four beats at 0.5 s each make 8 s; with the tail that is 8.5 s, or 44100 * 17 /
    // 2 = 374850 samples.
    EXPECT_EQ (demo.samples.getNumSamples(), 44100 * 17 / 2) << "four bars at 120 BPM and half a second of tail";
    // Takes the louder channel, since the peak may lie in either one.
    const auto peak = juce::jmax (demo.samples.getMagnitude (0, 0, demo.samples.getNumSamples()),
                                  demo.samples.getMagnitude (1, 0, demo.samples.getNumSamples()));
    EXPECT_NEAR (juce::Decibels::gainToDecibels (peak), -3.0f, 0.01f);
    EXPECT_GT (demo.samples.getRMSLevel (0, 0, 44100), 0.05f) << "it plays from the first second";
    // Sample 30000 lies about 0.68 s in, where the two channels must differ.
    EXPECT_NE (demo.samples.getSample (0, 30000), demo.samples.getSample (1, 30000)) << "it is stereo, not two copies";
}
