/*
 * Exercises the editor as a host and a user would: sizing, layout, stacking, stored width, change
 * notices, bypass switches and repeated opening. A test opens an editor on a PluginProcessor with
 * openEditor, acts on it through setSize, EditorTestAccess or a restored state chunk, then reads
 * back component bounds, the processor's stored width or what HostEventRecorder saw. One table of
 * children serves both the layout and the stacking tests, so its order matters as much as its
 * numbers. Where a test uses a recorder, its place before or after openEditor decides whether the
 * opening itself is under test.
 */
#include "EditorFixture.h"

namespace
{
// One expected child of the editor's content. The table outlives the editors it is used with, so
// an entry holds a function that looks the component up in a given editor, not a pointer to it.
struct LaidOutChild
{
    const char* name;
    std::function<juce::Component& (PluginEditor&)> find;
    // In the units of the 600 x 600 content, whatever the size of the window.
    juce::Rectangle<int> designBounds;
};

juce::Component& byID (PluginEditor& editor, const char* id)
{
    // Searches direct children of the content only. A missing ID throws, so callers can take a
    // reference without a null check and the running test fails with the ID in its message.
    auto* child = EditorTestAccess::content (editor).findChildWithID (id);
    if (child == nullptr)
        throw std::runtime_error (std::string ("no child with ID ") + id);
    return *child;
}

// Back to front, as the user sees them stacked.
const std::vector<LaidOutChild>& laidOutChildren()
{
    // Entries are compared by index with the content's children, so a new one belongs at its place
    // in the stack, not simply at the end. The order shows on screen: sliders are 162 wide but 159
    // apart, so neighbours overlap by 3, and each label (y 63 to 87) covers the top 9 units of its
    // slider, which starts at 78.
    static const std::vector<LaidOutChild> children {
        { "input slider", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::inputKnob (e).slider; }, { 51, 78, 162, 157 } },
        { "input label", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::inputKnob (e).label; }, { 54, 63, 156, 24 } },
        { "hysteresis slider", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::hysteresisKnob (e).slider; }, { 210, 78, 162, 157 } },
        { "hysteresis label", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::hysteresisKnob (e).label; }, { 213, 63, 156, 24 } },
        { "output slider", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::outputKnob (e).slider; }, { 369, 78, 162, 157 } },
        { "output label", [] (PluginEditor& e) -> juce::Component& { return EditorTestAccess::outputKnob (e).label; }, { 372, 63, 156, 24 } },
        { "scope", [] (PluginEditor& e) -> juce::Component& { return byID (e, "qvScope"); }, { 6, 244, 588, 350 } },
        { "character selector", [] (PluginEditor& e) -> juce::Component& { return byID (e, "character"); }, { 326, 8, 84, 44 } },
        { "oversampling selector", [] (PluginEditor& e) -> juce::Component& { return byID (e, "oversampling"); }, { 224, 8, 100, 44 } },
        { "modern bypass", [] (PluginEditor& e) -> juce::Component& { return byID (e, "modernBypass"); }, { 526, 92, 52, 140 } },
        { "vintage bypass", [] (PluginEditor& e) -> juce::Component& { return byID (e, "vintageBypass"); }, { 526, 92, 52, 140 } },
        { "skin button", [] (PluginEditor& e) -> juce::Component& { return byID (e, "skin"); }, { 410, 23, 158, 30 } },
    };
    return children;
}

class EditorWindow : public testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so no width or parameter value leaks between
    // tests. As a member it also outlives the editors, which are locals of the test bodies.
    PluginProcessor processor;
};
} // namespace

TEST_F (EditorWindow, AnySizeEndsAsTheClampedSquareOfItsWidth)
{
    struct Case { int width, height, expectedSide; };
    auto editor = openEditor (processor);
    // Width alone decides: 800 x 500 grows to 800 high, 500 x 900 shrinks to 500. Limits come on
    // top, so 1300 ends at 1200, and both 400 and an empty 0 x 0 end at 450.
    for (auto c : { Case { 800, 500, 800 }, Case { 1300, 1300, 1200 }, Case { 400, 400, 450 }, Case { 500, 900, 500 },
                    Case { 0, 0, 450 } })
    {
        editor->setSize (c.width, c.height);
        EXPECT_EQ (editor->getWidth(), c.expectedSide) << c.width << " x " << c.height;
        EXPECT_EQ (editor->getHeight(), c.expectedSide) << c.width << " x " << c.height;
    }
}

TEST_F (EditorWindow, HostMayResizeWithinTheSquareLimitsThroughTheCorner)
{
    auto editor = openEditor (processor);
    auto& constrainer = EditorTestAccess::constrainer (*editor);

    EXPECT_EQ (editor->getConstrainer(), &constrainer);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 1.0);
    EXPECT_EQ (constrainer.getMinimumWidth(), 450);
    EXPECT_EQ (constrainer.getMinimumHeight(), 450);
    EXPECT_EQ (constrainer.getMaximumWidth(), 1200);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1200);

    // Counts only the editor's direct children: the resize corner belongs to the window itself,
    // not to the scaled content.
    const auto corner = std::count_if (editor->getChildren().begin(), editor->getChildren().end(),
                                       [] (auto* c) { return dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr; });
    EXPECT_EQ (corner, 1);

    // What a host's drag of the corner asks for: the constrainer squares and limits it.
    juce::Rectangle<int> bounds (0, 0, 1000, 700);
    // The four flags are top, left, bottom and right: this is a drag of the bottom right corner.
    // The call changes bounds in place. The checks below leave open whether width or height wins,
    // and ask only for a square within the limits.
    constrainer.checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), bounds.getHeight());
    EXPECT_LE (bounds.getWidth(), 1200);
    EXPECT_GE (bounds.getWidth(), 450);
}

TEST_F (EditorWindow, EveryChildSitsAtItsDesignBoundsScaledToTheWindow)
{
    auto editor = openEditor (processor);
    auto& content = EditorTestAccess::content (*editor);

    for (auto side : { 450, 600, 900, 1200 })
    {
        editor->setSize (side, side);
        // The design side is 600, so these windows give scales of 0.75, 1, 1.5 and 2.
        const auto scale = (float) side / 600.0f;
        // The content keeps its design size at every window size, so scaling has to come from a
        // transform and not from laying the children out again. That is why each child's own
        // bounds are compared unscaled below.
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 600, 600));

        for (const auto& child : laidOutChildren())
        {
            auto& component = child.find (*editor);
            EXPECT_EQ (component.getBounds(), child.designBounds) << child.name << " at " << side;

            // getLocalArea applies the transforms between child and window. Passing a float
            // rectangle keeps fractions: at 450 the input slider's left edge is 51 * 0.75 = 38.25,
            // which whole pixels would lose.
            const auto inWindow = editor->getLocalArea (&component, component.getLocalBounds().toFloat());
            const auto expected = child.designBounds.toFloat() * scale;
            EXPECT_NEAR (inWindow.getX(), expected.getX(), 1e-3) << child.name << " at " << side;
            EXPECT_NEAR (inWindow.getY(), expected.getY(), 1e-3) << child.name << " at " << side;
            EXPECT_NEAR (inWindow.getWidth(), expected.getWidth(), 1e-3) << child.name << " at " << side;
            EXPECT_NEAR (inWindow.getHeight(), expected.getHeight(), 1e-3) << child.name << " at " << side;
        }
    }

    editor->setSize (900, 900);
    // A worked case at scale 1.5: { 410, 23, 158, 30 } becomes { 615, 34.5, 237, 45 }. The half
    // pixel shows that positions are not rounded.
    EXPECT_EQ (editor->getLocalArea (&byID (*editor, "skin"), byID (*editor, "skin").getLocalBounds().toFloat()),
               juce::Rectangle<float> (615.0f, 34.5f, 237.0f, 45.0f));
}

TEST_F (EditorWindow, ChildrenAreStackedBackToFrontInTheirOrder)
{
    auto editor = openEditor (processor);
    const auto& stacked = EditorTestAccess::content (*editor).getChildren();
    const auto& expected = laidOutChildren();

    // The count includes hidden children, so both skins' bypass switches are in it. A component
    // added to the content fails here until the table lists it too.
    ASSERT_EQ ((size_t) stacked.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (stacked[(int) i], &expected[i].find (*editor)) << "position " << i << ": " << expected[i].name;
}

TEST_F (EditorWindow, ControlsCarryTheirIDsTitlesAndTooltips)
{
    struct Case { const char* id; const char* title; const char* tooltip; };
    // The two bypass switches differ on purpose: the modern one shows a text and has no title, the
    // vintage one has no text and carries a title instead.
    const Case cases[] = {
        { "character", "Character", "B = bloomier (N-style).  T = tighter (J-style).  C = cleaner (nanocrystalline)." },
        { "oversampling", "Oversampling",
          "Oversampling.  4x: best quality, 39 samples of latency (0.8 ms at 48 kHz), highest CPU.  OFF: zero latency and "
          "about 4x less CPU, for tracking and monitoring; hot, bright material can alias." },
        { "modernBypass", "", "Bypass the processor (dry passthrough)." },
        { "vintageBypass", "Bypass", "Power / bypass." },
        { "skin", "", "Switch between the Modern and Vintage skins." },
    };

    auto editor = openEditor (processor);
    for (const auto& c : cases)
    {
        auto& component = byID (*editor, c.id);
        // byID returns a plain Component, which has no getTooltip, hence the cast. The assertion
        // ends the test before a null pointer could be used.
        auto* tooltipClient = dynamic_cast<juce::TooltipClient*> (&component);
        ASSERT_NE (tooltipClient, nullptr) << c.id;
        EXPECT_EQ (tooltipClient->getTooltip(), c.tooltip) << c.id;
        EXPECT_EQ (component.getTitle(), c.title) << c.id;
    }

    EXPECT_EQ (dynamic_cast<juce::Button&> (byID (*editor, "modernBypass")).getButtonText(), "BYPASS");
    EXPECT_EQ (dynamic_cast<juce::Button&> (byID (*editor, "vintageBypass")).getButtonText(), "");
    EXPECT_EQ (EditorTestAccess::tooltipWindow (*editor).getParentComponent(), editor.get());
}

TEST_F (EditorWindow, HasTheLogoMarkInEachSkinsColour)
{
    auto editor = openEditor (processor);
    const juce::uint32 colours[] { 0xfffcf9f7, 0xffddd0b6 };

    for (int i = 0; i < 2; ++i)
    {
        auto* logo = EditorTestAccess::logo (*editor, i);
        ASSERT_NE (logo, nullptr);
        // replaceColour returns whether it found the colour, so it serves as a probe: no black may
        // be left from the SVG, and the skin's own colour must be there. The second call really
        // turns this logo red, so a further look for the skin's colour would fail.
        EXPECT_FALSE (logo->replaceColour (juce::Colours::black, juce::Colours::red)) << "logo " << i;
        EXPECT_TRUE (logo->replaceColour (juce::Colour (colours[i]), juce::Colours::red)) << "logo " << i;
        EXPECT_EQ (logo->getDrawableBounds(), EditorTestAccess::logo (*editor, 1 - i)->getDrawableBounds());
    }
}

//==============================================================================
TEST_F (EditorWindow, OpeningWritesNoWidthAndTellsTheHostNothing)
{
    for (auto stored : { std::optional<int>(), std::optional<int> (800) })
    {
        processor.setEditorWidth (stored);
        // Created after the width is set, so that it records the opening and closing alone.
        HostEventRecorder host (processor);
        openEditor (processor).reset();

        // With nothing stored, the width must stay unset; opening may not fill in the default of
        // 600.
        EXPECT_EQ (processor.getEditorWidth(), stored);
        EXPECT_TRUE (host.changeNotices.empty()) << "stored " << stored.value_or (-1);
        EXPECT_TRUE (host.events.empty()) << "stored " << stored.value_or (-1);
    }
}

TEST_F (EditorWindow, EachNewWidthIsStoredAndReportedOnceAsANonParameterChange)
{
    HostEventRecorder host (processor);
    auto editor = openEditor (processor);

    // expectedNotices is a running total, as the recorder is not cleared between steps. 800 x 600
    // squares to the 800 already stored and adds none; 2000 is clamped to 1200 and adds one;
    // asking for 1200 again adds none.
    struct Step { int width, height, expectedStored; size_t expectedNotices; };
    for (auto step : { Step { 800, 500, 800, 1 }, Step { 800, 600, 800, 1 }, Step { 2000, 2000, 1200, 2 },
                       Step { 1200, 1200, 1200, 2 }, Step { 300, 300, 450, 3 } })
    {
        editor->setSize (step.width, step.height);
        EXPECT_EQ (processor.getEditorWidth(), step.expectedStored) << step.width << " x " << step.height;
        EXPECT_EQ (host.changeNotices.size(), step.expectedNotices) << step.width << " x " << step.height;
    }

    for (const auto& notice : host.changeNotices)
    {
        EXPECT_TRUE (notice.nonParameterStateChanged);
        EXPECT_FALSE (notice.latencyChanged);
        EXPECT_FALSE (notice.parameterInfoChanged);
        EXPECT_FALSE (notice.programChanged);
    }
    EXPECT_TRUE (host.events.empty());
}

TEST_F (EditorWindow, ALayoutAtTheStoredWidthTellsTheHostNothing)
{
    processor.setEditorWidth (700);
    auto editor = openEditor (processor);
    // Starts after the opening, so only the resize below can be recorded. Its height of 300 is
    // squared to 700, which leaves the width equal to the stored one.
    HostEventRecorder host (processor);

    editor->setSize (700, 300);

    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 700, 700));
    EXPECT_TRUE (host.changeNotices.empty());
}

TEST_F (EditorWindow, ASkinChangeStoresAWidthThatWasNeverStored)
{
    auto editor = openEditor (processor);
    HostEventRecorder host (processor);

    EditorTestAccess::setVintageSkin (*editor, false);

    // Opening left the width unset, so the 600 stored here comes from the skin change. Just one
    // notice may go out for the whole change.
    EXPECT_EQ (processor.getEditorWidth(), 600);
    ASSERT_EQ (host.changeNotices.size(), 1u);
    EXPECT_TRUE (host.changeNotices[0].nonParameterStateChanged);
}

namespace
{
// Restores a state as a host would. The width is passed as text so that malformed values can be
// tried, and a null pointer leaves the attribute out altogether, as in a project with no stored
// width.
void restoreChunkWithEditorWidth (PluginProcessor& processor, const char* width)
{
    juce::XmlElement state ("Parameters");
    if (width != nullptr)
        state.setAttribute ("uiEditorWidth", width);
    state.setAttribute ("stateVersion", 1);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (state, chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
} // namespace

TEST (EditorWidth, ARestoredProjectOpensTheEditorAtItsWidthWithinLimits)
{
    struct Case { const char* stored; int expectedSide; };
    // A value that is no number, such as "abc", ends like "0" at the minimum, while "nan" opens at
    // the default as if nothing were stored. "99999999999" does not fit a 32-bit int and must
    // still end at the maximum, not wrap round to a small or negative width.
    for (auto c : { Case { nullptr, 600 }, Case { "800", 800 }, Case { "300", 450 }, Case { "2000", 1200 },
                    Case { "0", 450 }, Case { "abc", 450 }, Case { "nan", 600 }, Case { "-5", 450 },
                    Case { "99999999999", 1200 } })
    {
        PluginProcessor processor;
        restoreChunkWithEditorWidth (processor, c.stored);
        EXPECT_EQ (openEditor (processor)->getBounds(), juce::Rectangle<int> (0, 0, c.expectedSide, c.expectedSide))
            << (c.stored != nullptr ? c.stored : "none stored");
    }
}

TEST (EditorWidth, TravelsWithTheProjectIntoTheNextInstancesEditor)
{
    juce::MemoryBlock chunk;
    {
        // Both the editor and this processor are gone before the second one is created, so the
        // width can reach it only through the chunk.
        PluginProcessor first;
        openEditor (first)->setSize (800, 800);
        first.getStateInformation (chunk);
    }

    PluginProcessor second;
    second.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (second.getEditorWidth(), 800);
    EXPECT_EQ (openEditor (second)->getBounds(), juce::Rectangle<int> (0, 0, 800, 800));
}


//==============================================================================
TEST_F (EditorWindow, BothBypassSwitchesFollowTheOneBypassParameter)
{
    auto editor = openEditor (processor);
    auto& modern = dynamic_cast<juce::Button&> (byID (*editor, "modernBypass"));
    auto& vintage = dynamic_cast<juce::Button&> (byID (*editor, "vintageBypass"));

    setPlainValue (processor, ParamIDs::bypass, 1.0f);
    EXPECT_TRUE (modern.getToggleState());
    EXPECT_TRUE (vintage.getToggleState());

    vintage.triggerClick();
    // triggerClick only posts a message, so the loop has to run before the click takes effect. The
    // modern switch is not clicked itself and must follow through the parameter.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (plainValue (processor, ParamIDs::bypass), 0.0f);
    EXPECT_FALSE (modern.getToggleState());
    EXPECT_FALSE (vintage.getToggleState());
}

//==============================================================================
namespace
{
juce::AudioBuffer<float> processTestBlock (PluginProcessor& processor, int blockIndex)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (blockIndex * 256 + i) + (float) ch));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Compares bytes, which is stricter than comparing floats: 0.0 and -0.0 count as different.
    // Sizes are taken from a alone, so b must have at least as many channels and samples.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (EditorLifecycle, AHundredEditorsComeAndGoWithoutTouchingTheAudio)
{
    PluginProcessor withEditors, reference;
    for (auto* p : { &withEditors, &reference })
        p->prepareToPlay (48000.0, 256);

    for (int i = 0; i < 100; ++i)
    {
        auto editor = openEditor (withEditors);
        ASSERT_NE (editor, nullptr);
        // This block is processed while the editor is open; the reference never has one. Both get
        // the same input for the same index, and as neither is reset between rounds, a disturbance
        // of the processing state can still show in later blocks.
        const auto a = processTestBlock (withEditors, i);
        editor.reset();
        const auto b = processTestBlock (reference, i);
        ASSERT_TRUE (sameSamples (a, b)) << "block " << i;
    }

    EXPECT_EQ (withEditors.getActiveEditor(), nullptr);
    // A hundred openings and closings may leave no trace in the saved state either: no width and
    // no moved parameter.
    EXPECT_EQ (withEditors.getEditorWidth(), std::nullopt);
    for (auto* param : withEditors.getParameters())
        EXPECT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);
}
