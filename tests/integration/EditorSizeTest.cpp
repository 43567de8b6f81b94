/*
 * Checks the editor's opening size, the range a host may resize it to and how the width travels
 * through the project state. The state helpers build what a host would hand back, and the plug-in
 * gets it before the editor is probed, because the size is read from the view as it opens. The
 * last test saves from one instance and restores into another.
 */
#include "IntegrationSupport.h"

#include "EditorProbe.h"

namespace
{
// What a host keeps for the plug-in in its project: the plug-in's own state chunk as the
// component's state, here with nothing in it but the window width.
juce::MemoryBlock hostStateWithEditorWidth (const juce::String& width)
{
    juce::XmlElement parameters ("Parameters");
    parameters.setAttribute ("uiEditorWidth", width);
    parameters.setAttribute ("stateVersion", 1);
    parameters.setAttribute ("pluginVersion", "1.0.0");
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (parameters, chunk);

    juce::XmlElement project ("VST3PluginState");
    // The chunk is binary, so it goes into the XML element as Base64 text.
    project.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (project, state);
    return state;
}

juce::var askEditorView (HostedPlugin& plugin)
{
    juce::String error;
    const auto report = probeEditor (plugin, builtBundle(), {}, error);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // On failure the caller gets an empty var and its own checks fail as well.
    EXPECT_TRUE (report.has_value()) << error;
    return report.value_or (juce::var());
}

std::string openedSize (HostedPlugin& plugin)
{
    const auto report = askEditorView (plugin);
    return (report["width"].toString() + " x " + report["height"].toString()).toStdString();
}
} // namespace

TEST (EditorSize, OpensAsA600SquareThatTheHostMayResizeBetween450And1200)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto report = askEditorView (*plugin);

    EXPECT_EQ ((int) report["width"], 600);
    EXPECT_EQ ((int) report["height"], 600);
    EXPECT_TRUE ((bool) report["resizable"]);

    // Requests outside the range land on its nearest end: 300 becomes 450 and 1300 becomes 1200.
    // Those inside stay as they are.
    const std::map<juce::String, int> squareFor { { "300 x 300", 450 }, { "450 x 450", 450 }, { "600 x 600", 600 },
                                                  { "1200 x 1200", 1200 }, { "1300 x 1300", 1200 } };
    const auto* sizes = report["acceptedSizes"].getArray();
    ASSERT_NE (sizes, nullptr);
    for (const auto& size : *sizes)
    {
        const auto requested = size["requested"].toString();
        const int width = size["width"], height = size["height"];
        EXPECT_EQ (width, height) << requested;
        EXPECT_GE (width, 450) << requested;
        EXPECT_LE (width, 1200) << requested;
        // A requested size that is not in the table, such as one that is not square, still has to
        // pass the square and range checks above.
        if (const auto expected = squareFor.find (requested); expected != squareFor.end())
        {
            EXPECT_EQ (width, expected->second) << requested;
        }
    }
}

TEST (EditorSize, OpensAtTheWidthThatTheProjectStored)
{
    struct Case { const char* stored; const char* opened; };
    // Text that is no number opens at the smallest size, while "nan" opens at the default 600. A
    // fresh instance for each case keeps one stored width from leaking into the next.
    for (auto c : { Case { "800", "800 x 800" }, Case { "abc", "450 x 450" }, Case { "nan", "600 x 600" } })
    {
        SCOPED_TRACE (c.stored);
        const auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto state = hostStateWithEditorWidth (c.stored);
        plugin->getInstance().setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_EQ (openedSize (*plugin), c.opened);
    }
}

TEST (EditorSize, TheStoredWidthSurvivesTheHostsSaveIntoANewInstance)
{
    // Outlives the first instance, which is gone at the end of the block, so only these bytes can
    // carry the width to the second one.
    juce::MemoryBlock saved;
    {
        const auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto state = hostStateWithEditorWidth ("800");
        plugin->getInstance().setStateInformation (state.getData(), (int) state.getSize());
        plugin->getInstance().getStateInformation (saved);
    }

    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->getInstance().setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (openedSize (*plugin), "800 x 800");
}
