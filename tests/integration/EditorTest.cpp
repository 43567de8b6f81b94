/*
 * Tests the editor in two ways: by asking its view for sizes without a display, and by opening it
 * in a separate headless host under Xvfb and taking screenshots. For the screenshots the skin is
 * first written to the settings file, then the host is started, and its JSON report and PNG are
 * read back. The pictures of the two skins are then compared with each other.
 */
#include "IntegrationSupport.h"

#include "EditorProbe.h"

TEST (Editor, ViewAnswersSizeResizabilityAndAcceptedSizesWithoutADisplay)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    juce::String error;
    // The width of 700 adds one request after the six standard ones, which is why the last entry
    // is checked for it.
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

namespace
{
struct Screenshot
{
    juce::Image image;
    int distinctColours = 0;
};

// Chooses the skin the next editor opens in, the way a user's earlier switch would have.
void keepSkinSetting (bool vintage)
{
    const auto settings = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Quorvel/Kestrine Vesk.settings");
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile file (settings, options);
    file.setValue ("vintageSkin", vintage);
    // Saved at once and checked, because the editor opens in another process and can learn of the
    // choice only from the file.
    ASSERT_TRUE (file.save());
}

// Shows the built bundle's editor in a window under Xvfb through the headless host.
Screenshot showEditorUnderXvfb (int width, const juce::File& png)
{
    const auto xvfbRun = juce::File ("/usr/bin/xvfb-run");
    juce::ChildProcess process;
    // With -a, xvfb-run picks a free display number, so runs side by side do not collide. The 1400
    // pixel screen has room for the largest window tested, 1200. Only standard output is captured,
    // which keeps error messages out of the JSON.
    EXPECT_TRUE (process.start (juce::StringArray { xvfbRun.getFullPathName(), "-a", "-s", "-screen 0 1400x1400x24",
                                                    headlessHost().getFullPathName(), "editor",
                                                    builtBundle().getFullPathName(), "--width", juce::String (width),
                                                    "--png", png.getFullPathName(), "--json" },
                                juce::ChildProcess::wantStdOut));
    // Reads to the end before waiting for the exit; a child blocked on a full pipe would never
    // finish.
    const auto output = process.readAllProcessOutput();
    EXPECT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;

    const auto window = juce::JSON::parse (output)["window"];
    EXPECT_TRUE (window.isObject()) << output;
    EXPECT_EQ ((int) window["width"], width);
    EXPECT_EQ (window["screenshotSize"].toString(), juce::String (width) + " x " + window["height"].toString());
    // If the PNG cannot be loaded the image is invalid, which the test checks before using it.
    return { juce::ImageFileFormat::loadFrom (png), (int) window["distinctColours"] };
}

// Looks at every fourth pixel in both directions, so a 450 x 450 image gives 113 * 113 = 12769
// samples. Both images must have the same size, as only the first one sets the bounds.
double fractionOfPixelsThatDiffer (const juce::Image& a, const juce::Image& b)
{
    int differing = 0, sampled = 0;
    for (int y = 0; y < a.getHeight(); y += 4)
        for (int x = 0; x < a.getWidth(); x += 4, ++sampled)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // Adds up the differences of the three colour channels, so slight shading does not
            // count: 10 + 10 + 4 = 24 is still alike, 10 + 10 + 5 differs.
            differing += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                             + std::abs (p.getBlue() - q.getBlue()) > 24 ? 1 : 0;
        }
    // The lower limit of 1 avoids a division by zero; an empty image gives 0.
    return (double) differing / juce::jmax (1, sampled);
}

// The parameter is the window width in pixels.
class EditorUnderXvfb : public testing::TestWithParam<int>
{
};
} // namespace

// Both skins at the smallest and the largest window: each opens and draws its own picture.
TEST_P (EditorUnderXvfb, ShowsBothSkinsUnderXvfbWithNonBlankScreenshots)
{
    if (! juce::File ("/usr/bin/xvfb-run").existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed";

    const auto width = GetParam();
    ScratchFolder scratch;
    Screenshot shots[2];
    for (const bool vintage : { true, false })
    {
        SCOPED_TRACE (vintage ? "Vintage" : "Modern");
        // Must come before the host is started, since each run opens in whatever skin the file
        // holds.
        keepSkinSetting (vintage);
        auto& shot = shots[vintage ? 0 : 1];
        shot = showEditorUnderXvfb (width, scratch / (vintage ? "vintage.png" : "modern.png"));
        ASSERT_TRUE (shot.image.isValid());
        EXPECT_EQ (shot.image.getWidth(), width);
        EXPECT_GT (shot.distinctColours, 1) << "a blank screenshot has one colour";
    }
    // The comparison below goes pixel by pixel and makes sense only for equal sizes.
    ASSERT_EQ (shots[0].image.getBounds(), shots[1].image.getBounds());
    EXPECT_GT (fractionOfPixelsThatDiffer (shots[0].image, shots[1].image), 0.5) << "the skins look alike";
}

INSTANTIATE_TEST_SUITE_P (SmallestAndLargest, EditorUnderXvfb, testing::Values (450, 1200));
