/*
 * Opens the bundle's editor in a separate headless host process on a virtual X display, then
 * judges the result from outside: by pixels of the screenshot it saved, by the request a loopback
 * server received and by what is left in the outbox. The test talks to that process through files
 * under the home folder and one environment variable, so both must be in place before it starts.
 * The screenshot is checked first and the network traffic after it.
 */
#include "IntegrationSupport.h"

#include "../CompiledInPath.h"
#include "../feedback/LoopbackHttpServer.h"

#include <cstdlib>

namespace
{
constexpr juce::int64 weekMs = 7 * 86400000LL;
constexpr int screenshotWidth = 800;

juce::File loopbackBundle() { return compiledInPath (KV_LOOPBACK_BUNDLE); }

// The plug-in's per-user feedback folder under this test's own home folder.
juce::File feedbackFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quorvel/Kestrine Vesk Beta");
}

// The assertions return from this helper alone: a failed write marks the test as failed, but the
// caller goes on.
void writeJson (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Each \n of the text is written as \r\n, which is why the body check at the end of the test
    // expects \r\n.
    ASSERT_TRUE (file.replaceWithText (text, false, false, "\r\n"));
}

// Takes coordinates in a layout 600 units wide and scales both axes by the screenshot's width. At
// 800 pixels the factor is 4/3, so (120, 380) reads pixel (160, 507).
juce::Colour designPixel (const juce::Image& screenshot, int x, int y)
{
    const auto scale = (float) screenshot.getWidth() / 600.0f;
    return screenshot.getPixelAt (juce::roundToInt ((float) x * scale), juce::roundToInt ((float) y * scale));
}

// Compares red, green and blue separately and ignores alpha. With a tolerance of 2, a red of 0x1c
// accepts 0x1a to 0x1e.
bool nearColour (juce::Colour actual, juce::uint32 expectedRgb, int tolerance)
{
    const juce::Colour expected (expectedRgb);
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Sets a variable in this process so that a child started during the object's life inherits it.
// The destructor removes the variable and does not bring back an earlier value; the name is kept
// as a pointer, so it must outlive the object.
struct ScopedEnvironment
{
    ScopedEnvironment (const char* nameIn, const juce::String& value) : name (nameIn) { setenv (name, value.toRawUTF8(), 1); }
    ~ScopedEnvironment() { unsetenv (name); }
    const char* name;
};
} // namespace

// A week after the first editor opening, the bundle's editor opens with the card over it, and
// a record left from an earlier session goes to the (loopback) endpoint at that opening.
TEST (FeedbackCard, TheBundlesEditorShowsTheCardAWeekAfterFirstUseAndSendsWhatWasLeft)
{
    const auto xvfbRun = juce::File ("/usr/bin/xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed";

    // One minute more than the week, so the week has passed beyond doubt when the editor reads the
    // clock.
    const auto firstRunMs = juce::Time::currentTimeMillis() - weekMs - 60000;
    writeJson (feedbackFolder().getChildFile ("state.json"),
               "{\n  \"installId\": \"5b0e7c52-91d3-4a6f-8e21-c4f7a09b3d68\",\n  \"firstRunMs\": " + juce::String (firstRunMs)
                   + ",\n  \"day7Done\": false\n}");
    const juce::String leftOver { "{\n  \"id\": \"e3a1f0c9-2d74-4b8e-a5c6-7f19d2b04e3a\",\n  \"text\": \"left over\"\n}" };
    const auto leftOverFile = feedbackFolder().getChildFile ("outbox/e3a1f0c9-2d74-4b8e-a5c6-7f19d2b04e3a.json");
    writeJson (leftOverFile, leftOver);

    LoopbackHttpServer server;
    const ScopedEnvironment endpoint ("KV_TEST_FEEDBACK_ENDPOINT", server.url());

    ScratchFolder scratch;
    const auto png = scratch / "card.png";
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { xvfbRun.getFullPathName(), "-a", "-s", "-screen 0 1400x1400x24",
                                                    headlessHost().getFullPathName(), "editor",
                                                    loopbackBundle().getFullPathName(), "--width", juce::String (screenshotWidth),
                                                    "--png", png.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reading drains the pipe, so the child cannot stall on a full one, and returns when its
    // output ends; the wait below then collects the exit code.
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    ASSERT_EQ (process.getExitCode(), 0u) << output;

    const auto screenshot = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (screenshot.isValid());
    ASSERT_EQ (screenshot.getWidth(), screenshotWidth);

    // The card's own opaque colours, whatever the skin behind it: its text field, its panel and
    // its title in the accent colour.
    EXPECT_TRUE (nearColour (designPixel (screenshot, 120, 380), 0xff1c1a18, 2));
    EXPECT_TRUE (nearColour (designPixel (screenshot, 480, 300), 0xff1c1a18, 2));
    EXPECT_TRUE (nearColour (designPixel (screenshot, 90, 400), 0xff121110, 6));

    // Letters have softened edges, so the title is counted rather than probed at one point: of 392
    // x 26 = 10192 sampled positions more than 300 must be near the accent colour.
    int titlePixels = 0;
    for (int y = 146; y < 172; ++y)
        for (int x = 104; x < 496; ++x)
            titlePixels += nearColour (designPixel (screenshot, x, y), 0xffc7734b, 30) ? 1 : 0;
    EXPECT_GT (titlePixels, 300);

    // Has to be an assertion, because requests[0] exists only once a request has arrived.
    ASSERT_TRUE (server.waitForRequests (1, 10000));
    const auto requests = server.getRequests();
    EXPECT_EQ (requests[0].path, "/api/feedback");
    EXPECT_EQ (requests[0].body.toString(), leftOver.replace ("\n", "\r\n"));
    EXPECT_FALSE (leftOverFile.exists()) << "delivered records are removed";
}
