#include "IntegrationSupport.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::StringArray renderArguments (const juce::File& input, const juce::File& output, juce::StringArray extra = {})
    {
        juce::StringArray arguments { "render", builtBundle().getFullPathName(), input.getFullPathName(), output.getFullPathName() };
        arguments.addArray (extra);
        return arguments;
    }
}

TEST (Render, WritesAFloatWavAsLongAsTheInputAndReportsLevelsAndSpeed)
{
    ScratchFolder scratch;
    struct Case
    {
        int channels;
        int blockSize;
    };
    for (const auto c : { Case { 1, 512 }, Case { 2, 100 } })
    {
        SCOPED_TRACE (c.channels);
        const auto input = scratch / ("in" + juce::String (c.channels) + ".wav");
        const auto output = scratch / ("out" + juce::String (c.channels) + ".wav");
        writeToneFile (input, c.channels, 44100.0, 10000);

        const auto run = runHost (renderArguments (input, output, { "--block", juce::String (c.blockSize), "--json" }),
                                  HostOutput::reportOnly);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto report = juce::JSON::parse (run.output);
        EXPECT_EQ ((int) report["channels"], c.channels);
        EXPECT_EQ ((int) report["blockSize"], c.blockSize);
        EXPECT_TRUE (report.hasProperty ("latencySamples"));
        EXPECT_EQ (report["inputPeaks"].size(), c.channels);
        EXPECT_EQ (report["inputPeaks"][0].toString(), "-6.02 dBFS");
        EXPECT_EQ (report["outputPeaks"].size(), c.channels);
        EXPECT_GT (report["realTimeFactor"].toString().getDoubleValue(), 0.0);

        const auto written = readWavFile (output);
        EXPECT_EQ (written.sampleRate, 44100.0);
        EXPECT_EQ (written.samples.getNumChannels(), c.channels);
        EXPECT_EQ (written.samples.getNumSamples(), 10000);
    }
}

// The render takes the reported latency off the start, so a bypassed render is the input itself.
TEST (Render, BypassedRenderGivesTheInputBackSampleForSample)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 12000, 1000.0);
    const auto input = readWavFile (scratch / "in.wav");

    for (const auto* oversampling : { "4x", "Off" })
    {
        SCOPED_TRACE (oversampling);
        const auto run = runHost (renderArguments (scratch / "in.wav", scratch / "out.wav",
                                                   { "--param", "Bypass=On", "--param", juce::String ("Oversampling=") + oversampling,
                                                     "--json" }),
                                  HostOutput::reportOnly);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ ((int) juce::JSON::parse (run.output)["latencySamples"], juce::String (oversampling) == "4x" ? 39 : 0);

        const auto output = readWavFile (scratch / "out.wav");
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.samples.getNumSamples(); ++i)
                ASSERT_EQ (output.samples.getSample (ch, i), input.samples.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (Render, ResamplesToTheRequestedRate)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 4800);

    const auto run = runHost (renderArguments (scratch / "in.wav", scratch / "out.wav", { "--rate", "96000" }));
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto written = readWavFile (scratch / "out.wav");
    EXPECT_EQ (written.sampleRate, 96000.0);
    EXPECT_EQ (written.samples.getNumSamples(), 9600);
}

TEST (Render, RefusesInputThatIsMissingAFolderOrNotAudio)
{
    ScratchFolder scratch;
    (scratch / "notes.wav").replaceWithText ("these are words, not samples");
    (scratch / "empty.wav").create();
    (scratch / "folder.wav").createDirectory();

    struct Case
    {
        const char* name;
        const char* complaint;
    };
    const Case cases[] = {
        { "missing.wav", "no such file" },
        { "folder.wav", "is a folder" },
        { "notes.wav", "is not an audio file" },
        { "empty.wav", "is not an audio file" },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (renderArguments (scratch / c.name, scratch / "out.wav"));
        EXPECT_EQ (run.exitCode, 1) << c.name;
        EXPECT_TRUE (run.output.contains (c.complaint)) << c.name << ": " << run.output;
        EXPECT_FALSE ((scratch / "out.wav").exists()) << c.name;
    }
}

TEST (Render, RefusesAnInputItCannotOpen)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";

    ScratchFolder scratch;
    writeToneFile (scratch / "locked.wav", 1, 48000.0, 100);
    ASSERT_EQ (chmod ((scratch / "locked.wav").getFullPathName().toRawUTF8(), 0), 0);

    const auto run = runHost (renderArguments (scratch / "locked.wav", scratch / "out.wav"));
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("cannot read")) << run.output;
}

TEST (Render, RefusesBadSettingsAndKeepsTheInput)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 100);
    juce::MemoryBlock before;
    ASSERT_TRUE ((scratch / "in.wav").loadFileAsData (before));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* complaint;
    };
    const Case cases[] = {
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--block", "0" }), 2, "--block" },
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--rate", "fast" }), 2, "--rate" },
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--param", "Drive=3" }), 1, "no parameter" },
        { renderArguments (scratch / "in.wav", scratch / "in.wav"), 1, "overwrite the input" },
        { renderArguments (scratch / "in.wav", (scratch / "nowhere").getChildFile ("out.wav")), 1, "folder does not exist" },
        { { "render", builtBundle().getFullPathName(), (scratch / "in.wav").getFullPathName() }, 2, "3 arguments" },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.complaint)) << run.output;
    }
    juce::MemoryBlock after;
    ASSERT_TRUE ((scratch / "in.wav").loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_FALSE ((scratch / "out.wav").exists());
}

TEST (Render, RefusesABundleThatIsNotAPlugIn)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 100);
    const auto run = runHost ({ "render", (scratch / "none.vst3").getFullPathName(), (scratch / "in.wav").getFullPathName(),
                                (scratch / "out.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("no plug-in at")) << run.output;
}
