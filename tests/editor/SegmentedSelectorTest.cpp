/*
 * Tests the segmented selector by sending it mouse and key events directly and checking three
 * results: the parameter's value, the gestures the host sees, and the picture. A selector kind
 * ties an editor's selector to its parameter and to the value behind each label, so the tests can
 * turn a value into the label that should be bright. The fixture opens a full editor on a real
 * processor, where both skins can be tried. The later tests use a bare selector to check
 * attaching, value lists that do not fit the labels, focus repaints and extreme sizes.
 */
#include "EditorFixture.h"
#include "RepaintCounter.h"

#include "editor/SegmentedSelector.h"
#include "editor/VintageLookAndFeel.h"

#include <optional>
#include <thread>
#include <variant>

namespace
{
// These must match the painted colours to the bit, since brightLabels and the thumb checks compare
// pixels for equality.
constexpr juce::uint32 modernBright = 0xfff8f2ed;
constexpr juce::uint32 vintageBright = 0xffe1d2b5;
constexpr juce::uint32 pillTrack = 0xff040302;
constexpr juce::uint32 ivory = 0xfffcfdef;

// The editor's two selectors, with the parameter value each label stands for.
struct SelectorKind
{
    const juce::String& parameterID; // the IDs are defined in another file, so no copy at start-up
    // A function and not a reference, because each test opens its own editor and the selector
    // exists only then.
    SegmentedSelector& (*find) (PluginEditor&);
    std::vector<int> valueOfLabel;

    // The inverse of valueOfLabel: with { 1, 0, 2 }, value 1 gives label 0 and value 0 gives label
    // 1. A value that is not listed gives the number of labels, an index no label has, so a
    // comparison with it fails.
    int labelShowing (float value) const
    {
        const auto it = std::find (valueOfLabel.begin(), valueOfLabel.end(), juce::roundToInt (value));
        return (int) std::distance (valueOfLabel.begin(), it);
    }
};

// Label order and value order differ here: B, T and C stand for the values 1, 0 and 2. For
// oversampling the two orders agree.
const SelectorKind character { ParamIDs::preset, EditorTestAccess::characterSelector, { 1, 0, 2 } };
const SelectorKind oversampling { ParamIDs::oversampling, EditorTestAccess::oversamplingSelector, { 0, 1 } };

// These are parameter values and not label indices: mode1 is 0 and shows the middle label T, while
// mode2 is 1 and shows B on the left.
constexpr float mode1 = 0.0f, mode2 = 1.0f, mode3 = 2.0f;
constexpr float fourTimes = 0.0f, off = 1.0f;

using Where = juce::Point<float> (*) (const SwitchRowLayout&);

struct Click
{
    // Works the position out from the layout at the time of the click, because label places depend
    // on measured text. As a plain function pointer it accepts just lambdas that capture nothing.
    Where where;
    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier;
};

using Input = std::variant<Click, juce::KeyPress>;

juce::KeyPress key (int code, juce::ModifierKeys mods = {})
{
    return juce::KeyPress (code, mods, 0);
}

// The side labels sit on the row's centre line at y 30.
juce::Point<float> onSwitch (const SwitchRowLayout& l, float dx) { return { l.switchArea.getX() + dx, 30.0f }; }

// The label areas that hold each label's text, in label order, for n labels.
std::vector<juce::Rectangle<float>> labelAreas (const SwitchRowLayout& l, int n)
{
    std::vector<juce::Rectangle<float>> areas;
    // The layout has three label places. One label uses the left place, two use left and right,
    // and three or more use all of them.
    if (n > 0) areas.push_back (l.leftLabel);
    if (n > 2) areas.push_back (l.middleLabel);
    if (n > 1) areas.push_back (l.rightLabel);
    return areas;
}

// Which labels the selector paints in its bright colour: only a fully covered glyph pixel
// shows the exact colour, and the dim colour is never opaque.
std::vector<int> brightLabels (SegmentedSelector& selector, int numLabels)
{
    // Enlarged so that strokes are wide enough to cover whole pixels; at normal size thin glyphs
    // may have none in the exact colour.
    constexpr float scale = 4.0f;
    const auto image = selector.createComponentSnapshot (selector.getLocalBounds(), true, scale);
    const auto bright = juce::Colour (selector.vintage ? vintageBright : modernBright);
    const auto areas = labelAreas (selector.computeLayout(), numLabels);

    std::vector<int> found;
    for (size_t i = 0; i < areas.size(); ++i)
    {
        // Label areas are in component units, so they are scaled to image pixels and cut to the
        // image, as a long label can stick out of the component.
        const auto area = (areas[i] * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
        bool isBright = false;
        for (int y = area.getY(); y < area.getBottom() && ! isBright; ++y)
            for (int x = area.getX(); x < area.getRight() && ! isBright; ++x)
                isBright = image.getPixelAt (x, y) == bright;

        if (isBright)
        {
            // Turns an area's index back into a label's: the first is label 0, the middle one of
            // three is label 1, and the last is the last label. With four labels the third area
            // therefore stands for label 3, and label 2 has no place of its own.
            const auto labelIndex = numLabels > 2 && i == 1 ? 1 : i == 0 ? 0 : numLabels - 1;
            found.push_back (labelIndex);
        }
    }

    std::sort (found.begin(), found.end());
    return found;
}

// Counts begins as the result and ends through the reference, which is reset first. Events of
// other parameters and plain value changes are left out.
int gestureCount (const HostEventRecorder& host, const juce::String& parameterID, int& ends)
{
    int begins = 0;
    ends = 0;
    for (const auto& e : host.events)
    {
        if (e.parameterID != parameterID)
            continue;
        begins += e.kind == HostEventRecorder::Event::begin ? 1 : 0;
        ends += e.kind == HostEventRecorder::Event::end ? 1 : 0;
    }
    return begins;
}

class SelectorFixture : public testing::Test
{
protected:
    void setSkin (bool vintage) { EditorTestAccess::setVintageSkin (*editor, vintage); }

    // Declared before the editor, which is built on it, so that the editor is destroyed first.
    PluginProcessor processor;
    EditorPtr editor = openEditor (processor);
};
} // namespace

//==============================================================================
TEST_F (SelectorFixture, ClicksAndArrowKeysPickChoicesAsSingleGestures)
{
    struct Case
    {
        const char* what;
        const SelectorKind& selector;
        float start;
        Input input;
        // The parameter's value after the input, equal to start where the input must change
        // nothing.
        float expected;
        // What keyPressed must return: true for plain arrows, even at an end where nothing moves,
        // and false for keys left to others. Clicks leave it empty.
        std::optional<bool> handled; // keys only
        // 1 when the choice changes and 0 when it stays, so choosing the selected label again
        // sends the host nothing.
        int gestures;
    };

    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // The 42-wide switch splits into three parts of 14 for the character selector, so offsets 5,
    // 20 and 35 hit B, T and C. Clicks 1.5 outside its ends still count. The "under T's margin"
    // click is at x 8, over the first part, but at y 20 it is above the switch's top at 23 and
    // within a pixel of T's label, so T wins. Right and Up move to the next label, Left and Down
    // to the previous one, and neither wraps round.
    const Case cases[] {
        { "2 px left of the B text", character, mode1, Click { [] (const SwitchRowLayout& l) { return juce::Point<float> (l.leftLabel.getX() - 2.0f, 30.0f); } }, mode2, {}, 1 },
        { "on C", character, mode1, Click { [] (const SwitchRowLayout& l) { return l.rightLabel.getCentre(); } }, mode3, {}, 1 },
        { "on T above the switch", character, mode2, Click { [] (const SwitchRowLayout& l) { return l.middleLabel.getCentre(); } }, mode1, {}, 1 },
        { "right button with Shift on C", character, mode1, Click { [] (const SwitchRowLayout& l) { return l.rightLabel.getCentre(); }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier | shift) }, mode3, {}, 1 },
        { "on the selected T", character, mode1, Click { [] (const SwitchRowLayout& l) { return l.middleLabel.getCentre(); } }, mode1, {}, 0 },
        { "on the selected B", character, mode2, Click { [] (const SwitchRowLayout& l) { return l.leftLabel.getCentre(); } }, mode2, {}, 0 },
        { "switch segment 1 of 3", character, mode1, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, 5.0f); } }, mode2, {}, 1 },
        { "switch segment 2 of 3", character, mode2, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, 20.0f); } }, mode1, {}, 1 },
        { "switch segment 3 of 3", character, mode1, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, 35.0f); } }, mode3, {}, 1 },
        { "left margin of the switch", character, mode3, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, -1.5f); } }, mode2, {}, 1 },
        { "right margin of the switch", character, mode2, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, 43.5f); } }, mode3, {}, 1 },
        { "switch top, under T's margin", character, mode2, Click { [] (const SwitchRowLayout& l) { return juce::Point<float> (l.switchArea.getX() + 8.0f, 20.0f); } }, mode1, {}, 1 },
        { "the title", character, mode1, Click { [] (const SwitchRowLayout&) { return juce::Point<float> (1.0f, 1.0f); } }, mode1, {}, 0 },
        { "below the switch", character, mode1, Click { [] (const SwitchRowLayout& l) { return juce::Point<float> (l.switchArea.getCentreX(), 42.0f); } }, mode1, {}, 0 },
        { "Right from T", character, mode1, key (juce::KeyPress::rightKey), mode3, true, 1 },
        { "Right at C", character, mode3, key (juce::KeyPress::rightKey), mode3, true, 0 },
        { "Up at C", character, mode3, key (juce::KeyPress::upKey), mode3, true, 0 },
        { "Left from T", character, mode1, key (juce::KeyPress::leftKey), mode2, true, 1 },
        { "Down from C", character, mode3, key (juce::KeyPress::downKey), mode1, true, 1 },
        { "Down at B", character, mode2, key (juce::KeyPress::downKey), mode2, true, 0 },
        { "Shift+Left", character, mode1, key (juce::KeyPress::leftKey, shift), mode1, false, 0 },
        { "Ctrl+Right", character, mode1, key (juce::KeyPress::rightKey, ctrl), mode1, false, 0 },
        { "Alt+Up", character, mode1, key (juce::KeyPress::upKey, alt), mode1, false, 0 },
        { "a letter", character, mode1, key ('c'), mode1, false, 0 },
        { "Tab", character, mode1, key (juce::KeyPress::tabKey), mode1, false, 0 },

        { "switch from 4x", oversampling, fourTimes, Click { [] (const SwitchRowLayout& l) { return l.switchArea.getCentre(); } }, off, {}, 1 },
        { "switch from OFF", oversampling, off, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, 2.0f); } }, fourTimes, {}, 1 },
        { "switch margin from OFF", oversampling, off, Click { [] (const SwitchRowLayout& l) { return onSwitch (l, -1.5f); } }, fourTimes, {}, 1 },
        { "on OFF", oversampling, fourTimes, Click { [] (const SwitchRowLayout& l) { return l.rightLabel.getCentre(); } }, off, {}, 1 },
        { "on the selected 4x", oversampling, fourTimes, Click { [] (const SwitchRowLayout& l) { return l.leftLabel.getCentre(); } }, fourTimes, {}, 0 },
        { "above the switch: no middle label", oversampling, fourTimes, Click { [] (const SwitchRowLayout& l) { return juce::Point<float> (l.switchArea.getCentreX(), 15.0f); } }, fourTimes, {}, 0 },
        { "Right from 4x", oversampling, fourTimes, key (juce::KeyPress::rightKey), off, true, 1 },
        { "Up at OFF", oversampling, off, key (juce::KeyPress::upKey), off, true, 0 },
        { "Left from OFF", oversampling, off, key (juce::KeyPress::leftKey), fourTimes, true, 1 },
        { "Shift+Right", oversampling, fourTimes, key (juce::KeyPress::rightKey, shift), fourTimes, false, 0 },
    };

    // All cases run in both skins on the same editor, so clicks and keys must act alike whichever
    // picture is shown.
    for (const bool vintage : { false, true })
    {
        setSkin (vintage);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (vintage ? "Vintage: " : "Modern: ") + c.selector.parameterID + ", " + c.what);
            auto& selector = c.selector.find (*editor);
            // Earlier cases leave their own value behind, so the start value is set anew each
            // time.
            setPlainValue (processor, c.selector.parameterID, c.start);
            // Confirms that the selector shows the start value; without this a picture that never
            // changed could pass in the cases that expect no change.
            ASSERT_EQ (brightLabels (selector, (int) c.selector.valueOfLabel.size()), std::vector<int> { c.selector.labelShowing (c.start) });

            // Created after the start value is set, so that change is not counted among the
            // input's gestures.
            HostEventRecorder host (processor);

            if (const auto* click = std::get_if<Click> (&c.input))
                selector.mouseDown (mouseEventOn (selector, click->where (selector.computeLayout()), click->mods, 1, false));
            else
                EXPECT_EQ (selector.keyPressed (std::get<juce::KeyPress> (c.input)), c.handled.value());

            int ends = 0;
            EXPECT_EQ (plainValue (processor, c.selector.parameterID), c.expected);
            EXPECT_EQ (gestureCount (host, c.selector.parameterID, ends), c.gestures);
            EXPECT_EQ (ends, c.gestures) << "every gesture ends";
            EXPECT_EQ (brightLabels (selector, (int) c.selector.valueOfLabel.size()), std::vector<int> { c.selector.labelShowing (c.expected) });
        }
    }
}

TEST_F (SelectorFixture, ASwitchShowsTheChoiceAsPillOrLeverPosition)
{
    struct Case
    {
        const SelectorKind& selector;
        float value;
        // The label's index divided by the last index: T is 1 of 0 to 2 and so sits at 0.5. With
        // two labels just the ends are used, which is why OFF takes lever frame 2 and not 1.
        float pillPosition;
        int bronzeFrame;
    };

    const Case cases[] {
        { character, mode2, 0.0f, 0 },
        { character, mode1, 0.5f, 1 },
        { character, mode3, 1.0f, 2 },
        { oversampling, fourTimes, 0.0f, 0 },
        { oversampling, off, 1.0f, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selector.parameterID) + " at " + juce::String (c.value));
        auto& selector = c.selector.find (*editor);
        setPlainValue (processor, c.selector.parameterID, c.value);
        // Taken once, under whichever skin is on, and used for both pictures, so the switch must
        // lie in the same place in both skins.
        const auto area = selector.computeLayout().switchArea;

        setSkin (false);
        const auto modern = selector.createComponentSnapshot (selector.getLocalBounds());
        for (const auto position : { 0.0f, 0.5f, 1.0f })
        {
            // The thumb's centre travels from 7 to 42 - 7 = 35 along the switch: x 7, 21 and 35
            // for the three positions. All three are read, so a thumb drawn in a second place
            // fails too.
            const auto thumbCentre = juce::Point<float> (area.getX() + 7.0f + position * 28.0f, area.getY() + 7.0f).toInt();
            EXPECT_EQ (modern.getPixelAt (thumbCentre.x, thumbCentre.y),
                       juce::Colour (position == c.pillPosition ? ivory : pillTrack)) << "thumb position " << position;
        }

        setSkin (true);
        const auto vintage = selector.createComponentSnapshot (selector.getLocalBounds());
        const auto plate = area.getSmallestIntegerContainer();
        for (int frame = 0; frame < 3; ++frame)
        {
            // The reference lever is drawn into an image of the same size at the same place, so
            // the two can be compared pixel by pixel without shifting either.
            juce::Image lever (juce::Image::ARGB, vintage.getWidth(), vintage.getHeight(), true);
            {
                // The inner block ends the Graphics object before the image's pixels are read.
                juce::Graphics g (lever);
                drawBronzeToggle (g, area, frame);
            }

            bool same = true;
            for (int y = plate.getY(); y < plate.getBottom(); ++y)
                for (int x = plate.getX(); x < plate.getRight(); ++x)
                    same = same && vintage.getPixelAt (x, y) == lever.getPixelAt (x, y);

            // Demands a match for the right frame and a difference for the other two, so frames
            // that all looked alike would fail.
            EXPECT_EQ (same, frame == c.bronzeFrame) << "lever frame " << frame;
        }
    }
}

TEST_F (SelectorFixture, AChangeFromAnotherThreadShowsOnceTheMessageLoopRuns)
{
    for (const auto* kind : { &character, &oversampling })
    {
        SCOPED_TRACE (kind->parameterID);
        auto& selector = kind->find (*editor);
        const auto n = (int) kind->valueOfLabel.size();
        auto* parameter = processor.valueTreeState.getParameter (kind->parameterID);
        const auto before = plainValue (processor, kind->parameterID);
        // Must differ from the parameter's default, or the check before the message loop runs
        // would prove nothing.
        const auto after = kind == &character ? mode3 : off;

        // setValueNotifyingHost takes a value from 0 to 1, so the plain value is converted first.
        std::thread host ([parameter, after] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (after)); });
        // After the join the parameter has its new value for certain; what is still outstanding is
        // the selector's update.
        host.join();

        EXPECT_EQ (brightLabels (selector, n), std::vector<int> { kind->labelShowing (before) }) << "not before the message thread runs";
        // Gives the message loop 50 ms to deliver the update, as the selector's picture changes on
        // the message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (brightLabels (selector, n), std::vector<int> { kind->labelShowing (after) });
    }
}

//==============================================================================
TEST (SegmentedSelector, WantsTheFocusOnlyOnceAttached)
{
    // Declared before the selector so that the parameter outlives the selector attached to it.
    PluginProcessor processor;
    SegmentedSelector selector;
    selector.setBounds (0, 0, 84, 44);

    EXPECT_FALSE (selector.getWantsKeyboardFocus());

    selector.attachToParameter (*processor.valueTreeState.getParameter (ParamIDs::preset), { "B", "T", "C" }, { 1, 0, 2 });
    EXPECT_TRUE (selector.getWantsKeyboardFocus());
    // No title is passed in, so attaching has to set it.
    EXPECT_EQ (selector.getTitle(), "Character");
}

TEST (SegmentedSelector, ValuesThatDoNotPairWithTheLabelsBecomeLabelIndices)
{
    struct Case
    {
        juce::StringArray labels;
        juce::Array<int> values;
        float start;
        // Label the selector must show for the start value, before any click.
        int shownLabel;
        int clickedLabel; // left 0, right n - 1
        float written;
    };

    // In the first three cases the number of values differs from the number of labels, so the list
    // is dropped and label n stands for value n: clicking B writes 0, where a paired list would
    // have written 1. In the fourth the list is kept, so value 1 shows label 1 by index but a
    // click on X still writes 2. In the fifth, value 2 is clamped to label 1, and a click there
    // leaves the value at 2.
    const Case cases[] {
        { { "B", "T", "C" }, { 1, 0 }, mode3, 2, 0, mode1 },
        { { "X", "Y" }, { 2, 2, 2 }, mode2, 1, 0, mode1 },
        { { "X", "Y" }, {}, mode1, 0, 1, mode2 },
        { { "X", "Y" }, { 2, 0 }, mode2, 1, 0, mode3 }, // 1 matches no value, so it is taken as a label index
        { { "X", "Y" }, { 5, 6 }, mode3, 1, 1, mode3 }, // and an index past the last label is clamped
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.labels.joinIntoString (",") + " / " + juce::String (c.values.size()) + " values");
        PluginProcessor processor;
        // Set before attaching, so the selector has to pick up the current value itself and cannot
        // wait for a change.
        setPlainValue (processor, ParamIDs::preset, c.start);

        SegmentedSelector selector;
        selector.setBounds (0, 0, 84, 44);
        selector.attachToParameter (*processor.valueTreeState.getParameter (ParamIDs::preset), c.labels, c.values);
        EXPECT_EQ (brightLabels (selector, c.labels.size()), std::vector<int> { c.shownLabel });

        const auto layout = selector.computeLayout();
        // With two or more labels the right place holds the last one, so these two places are
        // enough for the table.
        const auto target = c.clickedLabel == 0 ? layout.leftLabel : layout.rightLabel;
        selector.mouseDown (mouseEventOn (selector, target.getCentre(), {}, 1, false));
        EXPECT_EQ (plainValue (processor, ParamIDs::preset), c.written);
    }
}

TEST (SegmentedSelector, RepaintsWhenItsFocusChanges)
{
    SegmentedSelector selector;
    selector.setBounds (0, 0, 84, 44);
    selector.setVisible (true);
    auto* repaints = new RepaintCounter();
    selector.setCachedComponentImage (repaints);
    // Installing the counter repaints once, so the count starts again from here.
    repaints->count = 0;

    // Calls the handler directly, since real focus would need a window on screen.
    selector.focusGained (juce::Component::focusChangedByTabKey);
    EXPECT_EQ (repaints->count, 1);
    selector.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (repaints->count, 2);
}

// Whatever its size, the selector draws within finite geometry: the switch still lands where
// the layout puts it, at the Vintage images' both resolutions.
TEST (SegmentedSelector, PaintsAtAnySizeInBothSkins)
{
    PluginProcessor processor;
    auto& preset = *processor.valueTreeState.getParameter (ParamIDs::preset);

    // Covers no labels at all, each use of the three label places, one label more than there are
    // places, and texts far wider than most of the sizes below.
    const juce::StringArray labelSets[] {
        {}, { "X" }, { "4x", "OFF" }, { "B", "T", "C" }, { "A", "B", "C", "D" },
        { "a label much wider than the selector", "and another one beside it", "and one above" },
    };
    const juce::Rectangle<int> sizes[] { { 0, 0 }, { 1, 1 }, { 10, 5 }, { 84, 44 }, { 100, 44 }, { 300, 200 }, { 1000000, 1000000 } };

    for (const auto& labels : labelSets)
    {
        SegmentedSelector selector;
        // Without labels the selector stays unattached, so painting must work in that state too.
        if (! labels.isEmpty())
            selector.attachToParameter (preset, labels, {});

        for (const auto size : sizes)
        {
            selector.setSize (size.getWidth(), size.getHeight());
            for (const bool vintage : { false, true })
            {
                for (const float scale : { 1.0f, 2.5f })
                {
                    SCOPED_TRACE (labels.joinIntoString (",") + " at " + size.toString() + (vintage ? " Vintage" : " Modern") + " x" + juce::String (scale));
                    selector.vintage = vintage;

                    // The switch's middle drawn at the image's middle.
                    const auto switchCentre = selector.computeLayout().switchArea.getCentre();
                    // A small fixed image keeps the million-wide size affordable: just the part
                    // around the switch is drawn, whatever the component's size.
                    juce::Image image (juce::Image::ARGB, 64, 64, true);
                    {
                        juce::Graphics g (image);
                        // Applied from left to right: the switch's centre moves to the origin, is
                        // scaled there, and then lands on (32, 32). Scaling first would move it
                        // away from the middle.
                        g.addTransform (juce::AffineTransform::translation (-switchCentre).scaled (scale).translated (32.0f, 32.0f));
                        selector.paint (g);
                    }

                    // The switch covers at least 42 x 14 pixels around this point, so it must be
                    // opaque. If the layout's numbers were not finite, nothing would land here.
                    EXPECT_EQ (image.getPixelAt (32, 32).getAlpha(), 255);
                }
            }
        }
    }
}
