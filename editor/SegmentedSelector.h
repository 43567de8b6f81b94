#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Picks one value of a choice parameter; until it is filled in it only remembers what it is
// attached to and draws nothing.
class SegmentedSelector : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    void attachToParameter (juce::RangedAudioParameter& p, juce::StringArray newLabels, juce::Array<int> newValues)
    {
        parameter = &p;
        labels = std::move (newLabels);
        values = std::move (newValues);
    }

    juce::String title { "CHARACTER" };
    juce::Colour accent { 0xff3fc5c0 };
    bool vintage = false;

private:
    juce::StringArray labels;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Array<int> values;
};
