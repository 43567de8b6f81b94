#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Where the parts of a labelled switch row sit: a text, the 42 x 14 switch and a text in one
// line, centred in the row, and a small third text above the switch.
struct SwitchRowLayout
{
    juce::Rectangle<float> leftLabel;
    juce::Rectangle<float> switchArea;
    juce::Rectangle<float> rightLabel;
    juce::Rectangle<float> middleLabel;
};

// The row rule for a row of the given width around the horizontal line centreY, the two side
// texts measured in font. Nothing is rounded, so the row follows the text's own widths.
SwitchRowLayout layoutSwitchRow (float rowWidth, float centreY, const juce::Font& font,
                                 const juce::String& leftText, const juce::String& rightText);

// The skin button's row: "VINTAGE", the switch, "MODERN", on the button's vertical middle.
SwitchRowLayout layoutSkinSwitch (const juce::Button& button);

// The Modern pill: a dark track, an outline that brightens when highlighted, and a round thumb
// that slides from the left end (position 0) to the right end (position 1).
void drawPillSwitch (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour colour, bool highlighted);

// The Modern skin's controls, drawn in code: knobs with ticks, value arc and pointer, their value
// boxes, the skin switch, the bypass lamp with its pill, dark combo boxes and popup menus.
class ModernLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ModernLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};

// Shared by both skins' knobs, so they keep their geometry across a skin change: the rotary
// area above, the 88 x 21 value box centred below.
juce::Slider::SliderLayout getKnobSliderLayout (const juce::Slider& slider);

// The proportion at which a knob's value 0 sits when the knob is marked "zeroAtTop", or
// nothing when 0 is not strictly inside the range (the knob then maps linearly).
std::optional<float> zeroProportionForKnob (juce::Slider& slider);

// The editor's skin button, which both skins draw as a switch between their names.
bool isSkinButton (const juce::Component& component);
