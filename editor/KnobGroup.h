#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One rotary knob with its caption and the attachment that binds it to a parameter.
// The attachment is declared last so it is destroyed first, before the slider it listens to.
struct KnobGroup
{
    juce::Slider slider;
    juce::Label label;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// Value-box text: "-6.0 dB" for a gain knob; "37.5 %" or "100 %" for the percentage knob.
juce::String knobTextFromValue (double value, bool isGainKnob);

// Reads what the user typed: a decimal comma counts as a point, and a unit after the
// number is ignored; text without a number reads as 0.
double knobValueFromText (const juce::String& text);
