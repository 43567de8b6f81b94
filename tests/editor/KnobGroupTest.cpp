/*
 * Checks the editor's Input, Hysteresis and Output knobs, first as single controls and then as the
 * pair formed by Input and Output. The first tests open an editor on a processor and compare
 * slider settings, text conversion and double-click resets with a table of expected values. The
 * gain link test starts each case from known parameter values, lets InputKnobDriver act on the
 * Input slider, and compares what HostEventRecorder noted with an expected event list. That
 * comparison covers order as well as values, because the begin and end events of the two
 * parameters have to nest in a fixed way.
 */
#include "EditorFixture.h"

namespace
{
using Event = HostEventRecorder::Event;

//==============================================================================
struct KnobCase
{
    // A function rather than a reference, because the table is built before any editor exists;
    // each test applies it to its own editor.
    KnobGroup& (*group) (PluginEditor&);
    const char* id;
    const char* name;
    const char* tooltip;
    double minimum, maximum;
    // Held as 64 bits because the expected colours, such as 4294770159, exceed the signed 32-bit
    // maximum of 2147483647.
    juce::int64 arcColour;
    bool zeroAtTop;
    // Slider values with the text expected for them. The gains keep one decimal even for 0.0,
    // while Hysteresis drops it for whole numbers. The pair 12.04 and "12.0 %" shows that
    // wholeness is judged before rounding: 12.04 is not whole, so its decimal stays.
    std::vector<std::pair<double, const char*>> texts;
};

const KnobCase knobCases[] = {
    { EditorTestAccess::inputKnob, "inputGain", "Input",
      "Input (-40 to +20 dB). Drag to adjust; double-click to reset; click the value to type.", -40.0, 20.0,
      4294770159LL, true, { { -6.0, "-6.0 dB" }, { 0.0, "0.0 dB" }, { 20.0, "20.0 dB" } } },
    { EditorTestAccess::hysteresisKnob, "crossover", "Hysteresis",
      "Hysteresis (0 to 100%). Drag to adjust; double-click to reset; click the value to type.", 0.0, 100.0,
      4291261259LL, false, { { 100.0, "100 %" }, { 0.0, "0 %" }, { 37.5, "37.5 %" }, { 12.04, "12.0 %" } } },
    { EditorTestAccess::outputKnob, "outputGain", "Output",
      "Output (-40 to +20 dB). Drag to adjust; double-click to reset; click the value to type.", -40.0, 20.0,
      4294770159LL, true, { { -40.0, "-40.0 dB" }, { 4.5, "4.5 dB" } } },
};

class Knobs : public testing::Test
{
protected:
    // Must stay above the editor: members are built in this order and destroyed in reverse, so the
    // processor exists before the editor opens and outlives it.
    PluginProcessor processor;
    EditorPtr editor = openEditor (processor);
};
} // namespace

TEST_F (Knobs, EachKnobIsARotaryControlOfItsParameter)
{
    for (const auto& c : knobCases)
    {
        // Adds the parameter ID to any failure below, which would otherwise not tell which pass of
        // the loop it came from.
        SCOPED_TRACE (c.id);
        auto& group = c.group (*editor);
        auto& slider = group.slider;

        EXPECT_EQ (slider.getComponentID(), c.id);
        EXPECT_EQ (slider.getName(), c.name);
        EXPECT_EQ (slider.getTitle(), c.name);
        EXPECT_EQ (slider.getTooltip(), c.tooltip);
        EXPECT_TRUE (slider.getWantsKeyboardFocus());
        EXPECT_NE (group.attachment, nullptr);

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        const auto rotary = slider.getRotaryParameters();
        // The angles are 1.2 pi and 2.8 pi, clockwise from the top. Their midpoint is 2 pi, so the
        // 288 degree sweep is symmetric about the upright position.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.7699115f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.7964592f);
        EXPECT_TRUE (rotary.stopAtEnd);

        EXPECT_FALSE (slider.getVelocityBasedMode());
        // Pixels of drag for the whole range. The gain link cases depend on it: 60 dB over 300
        // pixels makes 5 pixels per dB.
        EXPECT_EQ (slider.getMouseDragSensitivity(), 300);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());

        EXPECT_DOUBLE_EQ (slider.getMinimum(), c.minimum);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), c.maximum);
        // The tolerance admits an interval that has passed through a float, where 0.1 is off by
        // about 1.5e-9.
        EXPECT_NEAR (slider.getInterval(), 0.1, 1e-6);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (slider.getDoubleClickReturnValue(), 0.0);

        const auto& arc = slider.getProperties()["arcColour"];
        // The type is checked on its own because the cast below would also accept a plain int or a
        // double.
        EXPECT_TRUE (arc.isInt64());
        EXPECT_EQ ((juce::int64) arc, c.arcColour);
        // Presence and value are both checked, since a missing property also converts to false.
        // Hysteresis must not carry the property at all, not even as false.
        EXPECT_EQ (slider.getProperties().contains ("zeroAtTop"), c.zeroAtTop);
        EXPECT_EQ ((bool) slider.getProperties()["zeroAtTop"], c.zeroAtTop);

        for (const auto& [value, text] : c.texts)
            EXPECT_EQ (slider.getTextFromValue (value), text) << value;

        // Letter case is ignored, so the label may be set in capitals while the slider's name is
        // not.
        EXPECT_EQ (group.label.getText().compareIgnoreCase (c.name), 0);
        EXPECT_EQ (group.label.getJustificationType(), juce::Justification::centred);
    }
}

TEST_F (Knobs, TypedTextReadsAsANumberWithCommaOrPointAndAnyUnit)
{
    struct Case { const char* text; double expected; };
    // A comma counts as a decimal point, spaces and a plus sign in front are skipped, and text
    // without a number gives 0.
    const Case cases[] = { { "12,5", 12.5 }, { "-3 dB", -3.0 }, { "50%", 50.0 }, { "abc", 0.0 },
                           { "  +4.5dB", 4.5 }, { "-0,25 dB", -0.25 }, { "", 0.0 } };

    // Parsing does not apply the range: "50%" must read as 50 even on the gain knobs, which end at
    // 20. Limiting comes later, when the value is set.
    for (const auto& c : knobCases)
        for (const auto& t : cases)
            EXPECT_DOUBLE_EQ (c.group (*editor).slider.getValueFromText (t.text), t.expected) << c.id << ": " << t.text;
}

TEST_F (Knobs, ValueBoxShowsTheParametersValueInTheKnobsFormat)
{
    // The editor is already open, so the text has to follow a parameter change. Input changes here
    // without a gesture, and Output must still read 0.0 dB below.
    setPlainValue (processor, ParamIDs::inputGain, -6.0f);
    setPlainValue (processor, ParamIDs::crossover, 37.5f);

    // A JUCE slider keeps its value box as a child Label. If there is none, the placeholder text
    // makes the comparison fail with a readable message.
    auto valueBoxText = [] (juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->getText();
        return juce::String ("<no value box>");
    };

    EXPECT_EQ (valueBoxText (EditorTestAccess::inputKnob (*editor).slider), "-6.0 dB");
    EXPECT_EQ (valueBoxText (EditorTestAccess::hysteresisKnob (*editor).slider), "37.5 %");
    EXPECT_EQ (valueBoxText (EditorTestAccess::outputKnob (*editor).slider), "0.0 dB");
}

TEST_F (Knobs, DoubleClickReturnsEachKnobToItsDefault)
{
    // Both start away from 0, so that a double-click which did nothing would be noticed.
    setPlainValue (processor, ParamIDs::crossover, 70.0f);
    setPlainValue (processor, ParamIDs::outputGain, -12.0f);

    for (const auto* id : { "crossover", "outputGain" })
    {
        // Sliders carry their parameter's ID as component ID, so one string finds the knob and
        // then reads its parameter.
        auto& slider = *dynamic_cast<juce::Slider*> (EditorTestAccess::content (*editor).findChildWithID (id));
        slider.mouseDoubleClick (mouseEventOn (slider, slider.getLocalBounds().getCentre().toFloat(), {}, 2, false));
        EXPECT_EQ (plainValue (processor, id), 0.0f) << id;
    }
}

//==============================================================================
namespace
{
// Drives the Input knob as the user does, through the slider's own mouse, key and text paths.
class InputKnobDriver
{
public:
    // Refers to the caller's pointer, not to the editor itself, so that close() empties the
    // caller's pointer too. After close() no other method may be called, since they all reach the
    // slider through it.
    explicit InputKnobDriver (EditorPtr& e) : editor (e) {}

    void press (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        slider().mouseDown (event (centre(), mods, 1, false));
    }

    // The offset counts from the centre, where press() landed, not from the previous drag
    // position. Offsets of -30 and then 0 therefore go up 6 dB and return to the start.
    void dragTo (float offsetY)
    {
        slider().mouseDrag (event (centre().translated (0.0f, offsetY), juce::ModifierKeys::leftButtonModifier, 1, true));
    }

    void release() { slider().mouseUp (event (centre(), {}, 1, false)); }

    void drag (std::initializer_list<float> offsetsY)
    {
        press();
        for (auto y : offsetsY)
            dragTo (y);
        release();
    }

    void doubleClick() { slider().mouseDoubleClick (event (centre(), juce::ModifierKeys::leftButtonModifier, 2, false)); }

    void altClick()
    {
        press (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        release();
    }

    void type (const juce::String& text)
    {
        // The synchronous notification makes the slider take the text before this returns, so the
        // host events are complete when the test compares them. Returning the void call skips the
        // failure below.
        for (auto* child : slider().getChildren())
            if (auto* valueBox = dynamic_cast<juce::Label*> (child))
                return valueBox->setText (text, juce::sendNotificationSync);
        FAIL() << "the Input knob has no value box";
    }

    void key (int keyCode) { slider().keyPressed (juce::KeyPress (keyCode)); }

    void wheel (float deltaY)
    {
        juce::MouseWheelDetails details { 0.0f, deltaY, false, false, false };
        slider().mouseWheelMove (event (centre(), {}, 0, false), details);
    }

    void close() { editor.reset(); }

private:
    juce::Slider& slider() { return EditorTestAccess::inputKnob (*editor).slider; }
    juce::Point<float> centre() { return slider().getLocalBounds().getCentre().toFloat(); }

    juce::MouseEvent event (juce::Point<float> position, juce::ModifierKeys mods, int clicks, bool dragged)
    {
        return mouseEventOn (slider(), position, mods, clicks, dragged, centre());
    }

    EditorPtr& editor;
};

// One Input gesture as the host sees it: Input's gesture opens before Output's, each Input
// value is followed by Output's, and Input's gesture closes first.
std::vector<Event> linkGesture (std::initializer_list<std::pair<float, float>> inputAndOutput)
{
    std::vector<Event> events { { Event::begin, "inputGain" }, { Event::begin, "outputGain" } };
    for (auto [in, out] : inputAndOutput)
    {
        events.push_back ({ Event::value, "inputGain", in });
        events.push_back ({ Event::value, "outputGain", out });
    }
    events.push_back ({ Event::end, "inputGain" });
    events.push_back ({ Event::end, "outputGain" });
    return events;
}

// Takes the first list by value and appends to that copy, so a case can join several gestures and
// single events in one expression.
std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

std::string describe (const std::vector<Event>& events)
{
    std::string s;
    for (const auto& e : events)
        s += std::string (e.kind == Event::begin ? "begin " : e.kind == Event::end ? "end " : "value ")
           + e.parameterID.toStdString() + (e.kind == Event::value ? " " + std::to_string (e.plainValue) : "") + "\n";
    return s;
}

// Sizes are compared first because this form of std::equal would read past the end of a shorter
// expected list. The tolerance absorbs float rounding, such as in a step to 0.9 dB.
bool sameEvents (const std::vector<Event>& actual, const std::vector<Event>& expected)
{
    return actual.size() == expected.size()
        && std::equal (actual.begin(), actual.end(), expected.begin(), [] (const Event& a, const Event& b)
                       {
                           return a.kind == b.kind && a.parameterID == b.parameterID
                               && std::abs (a.plainValue - b.plainValue) <= 1e-4f;
                       });
}

struct LinkCase
{
    const char* name;
    float inputBefore, outputBefore;
    // Also receives the processor, so a case can change a parameter behind the knob's back between
    // gestures.
    std::function<void (InputKnobDriver&, PluginProcessor&)> act;
    std::vector<Event> expected;
    float inputAfter, outputAfter;
};
} // namespace

// A drag of 300 pixels covers the Input's 60 dB, so 5 pixels are 1 dB; upwards is negative y.
TEST (GainLink, EveryInputGestureMovesOutputTheOtherWayAsOneHostGesture)
{
    // Output follows Input's change since the gesture began, not since the last event. Dragging 50
    // pixels down takes Input to -10 and would take Output from 15 to 25; it stops at 20, yet
    // returns to 15 when Input is back at 0. Retyping the current value must produce no events,
    // and arrow keys change Input without any gesture, leaving Output alone.
    const LinkCase cases[] = {
        { "drag up 6 dB and back", 0, 0, [] (auto& knob, auto&) { knob.drag ({ -30.0f, 0.0f }); },
          linkGesture ({ { 6, -6 }, { 0, 0 } }), 0, 0 },
        { "drag into Output's limit and back", 0, 15, [] (auto& knob, auto&) { knob.drag ({ 50.0f, 0.0f }); },
          linkGesture ({ { -10, 20 }, { 0, 15 } }), 0, 15 },
        { "double-click", -10, 4, [] (auto& knob, auto&) { knob.doubleClick(); }, linkGesture ({ { 0, -6 } }), 0, -6 },
        { "Alt+click", -10, 4, [] (auto& knob, auto&) { knob.altClick(); }, linkGesture ({ { 0, -6 } }), 0, -6 },
        { "typed value", 0, 0, [] (auto& knob, auto&) { knob.type ("6"); }, linkGesture ({ { 6, -6 } }), 6, -6 },
        { "typed with comma and unit", 0, 0, [] (auto& knob, auto&) { knob.type ("-2,5 dB"); },
          linkGesture ({ { -2.5f, 2.5f } }), -2.5f, 2.5f },
        { "typed garbage reads as 0", 5, 0, [] (auto& knob, auto&) { knob.type ("abc"); }, linkGesture ({ { 0, 5 } }), 0, 5 },
        { "typed beyond the range", 0, 0, [] (auto& knob, auto&) { knob.type ("-100"); },
          linkGesture ({ { -40, 20 } }), -40, 20 },
        { "typed current value", 3, 1, [] (auto& knob, auto&) { knob.type ("3.0"); }, {}, 3, 1 },
        { "one wheel step", 0, 0, [] (auto& knob, auto&) { knob.wheel (0.1f); }, linkGesture ({ { 0.9f, -0.9f } }), 0.9f, -0.9f },
        { "arrow keys move Input alone", 0, 0,
          [] (auto& knob, auto&) { knob.key (juce::KeyPress::upKey); knob.key (juce::KeyPress::upKey); knob.key (juce::KeyPress::leftKey); },
          { { Event::value, "inputGain", 0.1f }, { Event::value, "inputGain", 0.2f }, { Event::value, "inputGain", 0.1f } }, 0.1f, 0 },
        { "Output moved between two gestures", 0, 0,
          [] (auto& knob, auto& processor)
          {
              knob.drag ({ -30.0f });
              // Recorded as a lone value event. The next gesture must start from this 3 instead of
              // the -6 left by the first: 10 pixels up raise Input by 2 to 8 and lower Output to
              // 1.
              setPlainValue (processor, ParamIDs::outputGain, 3.0f);
              knob.drag ({ -10.0f });
          },
          linkGesture ({ { 6, -6 } }) + std::vector<Event> { { Event::value, "outputGain", 3 } } + linkGesture ({ { 8, 1 } }), 8, 1 },
        { "editor closed mid-drag", 0, 0,
          [] (auto& knob, auto&)
          {
              // Pressed and dragged by hand because drag() would release. Closing the editor has
              // to send both end events, or the host would be left with open gestures.
              knob.press();
              knob.dragTo (-30.0f);
              knob.close();
          },
          linkGesture ({ { 6, -6 } }), 6, -6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginProcessor processor;
        setPlainValue (processor, ParamIDs::inputGain, c.inputBefore);
        setPlainValue (processor, ParamIDs::outputGain, c.outputBefore);
        auto editor = openEditor (processor);
        InputKnobDriver knob (editor);

        // Created after the starting values are set and the editor is open, so that only events
        // caused by the case are recorded.
        HostEventRecorder host (processor);
        c.act (knob, processor);

        EXPECT_TRUE (sameEvents (host.events, c.expected)) << "host saw:\n" << describe (host.events)
                                                           << "expected:\n" << describe (c.expected);
        EXPECT_NEAR (plainValue (processor, ParamIDs::inputGain), c.inputAfter, 1e-4f);
        EXPECT_NEAR (plainValue (processor, ParamIDs::outputGain), c.outputAfter, 1e-4f);
        // The case that closes the editor leaves this null. Otherwise Output's own slider must
        // have followed, although only Input was handled.
        if (editor != nullptr)
        {
            EXPECT_NEAR (EditorTestAccess::outputKnob (*editor).slider.getValue(), c.outputAfter, 1e-4);
        }
    }
}
