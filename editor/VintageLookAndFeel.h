#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bronze lever switch of the Vintage skin, stretched so that its plate covers the area:
// frame 0 lever to the left, 1 upright, 2 to the right (other frames are clamped).
void drawBronzeToggle (juce::Graphics& g, juce::Rectangle<float> area, int frame);

// The font of the skin switch's labels.
juce::Font getSwitchLabelFont();

// The Vintage skin's controls: filmstrip knobs over a printed scale, the bronze skin switch,
// dark keys for other buttons and the texts and glow over the bypass lever, whose lamp and
// lever are part of the faceplate painted underneath.
class VintageLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VintageLookAndFeel();
    ~VintageLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // The knob filmstrip of the resolution last painted at, and its frame count as built.
    juce::Image knobStrip;
    int knobFrames = 0;

private:
    void drawKnobFrame (juce::Graphics&, juce::Point<float> centre, float k, float position);
};
