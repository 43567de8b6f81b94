/*
 * Converts knob values to text and back.
 */
#include "editor/KnobGroup.h"

juce::String knobTextFromValue (double value, bool isGainKnob)
{
    if (isGainKnob)
        return juce::String (value, 1) + " dB";

    // Whole percentages drop the decimal: 37 gives "37 %", 37.5 gives "37.5 %".
    const auto isWhole = value == std::round (value);
    return juce::String (value, isWhole ? 0 : 1) + " %";
}

double knobValueFromText (const juce::String& text)
{
    return text.replaceCharacter (',', '.').getDoubleValue();
}
