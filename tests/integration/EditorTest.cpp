#include "IntegrationSupport.h"

#include "EditorProbe.h"

TEST (Editor, ViewAnswersSizeResizabilityAndAcceptedSizesWithoutADisplay)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::String error;
    const auto report = probeEditor (*plugin, builtBundle(), { 700, {} }, error);
    ASSERT_TRUE (report.has_value()) << error;

    EXPECT_GT ((int) (*report)["width"], 0);
    EXPECT_GT ((int) (*report)["height"], 0);
    EXPECT_TRUE ((*report)["resizable"].isBool());

    const auto& sizes = *(*report)["acceptedSizes"].getArray();
    ASSERT_EQ (sizes.size(), 7) << "six standard requests and the requested width";
    EXPECT_EQ (sizes.getLast()["requested"].toString(), "700 x 700");
    for (const auto& size : sizes)
    {
        EXPECT_GT ((int) size["width"], 0);
        EXPECT_GT ((int) size["height"], 0);
    }
}

TEST (Editor, ShowsTheEditorUnderXvfbAndWritesANonBlankScreenshot)
{
    const auto xvfbRun = juce::File ("/usr/bin/xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    const auto png = scratch / "editor.png";
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { xvfbRun.getFullPathName(), "-a", "-s", "-screen 0 1400x1400x24",
                                                    headlessHost().getFullPathName(), "editor",
                                                    builtBundle().getFullPathName(), "--width", "800", "--png",
                                                    png.getFullPathName(), "--json" },
                                juce::ChildProcess::wantStdOut));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    const auto window = juce::JSON::parse (output)["window"];
    ASSERT_TRUE (window.isObject()) << output;
    EXPECT_EQ ((int) window["width"], 800);
    EXPECT_EQ (window["screenshotSize"].toString(), "800 x " + window["height"].toString());

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_GT ((int) window["distinctColours"], 1) << "a blank screenshot has one colour";
}
