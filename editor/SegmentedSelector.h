#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ModernLookAndFeel.h"

// Picks one of the two or three values of a choice parameter: a title, a switch with a label
// on each side and, with three choices, a third label above it. Every pick is one complete
// host gesture; the display follows the parameter wherever it is changed from.
class SegmentedSelector : public juce::Component,
                          public juce::SettableTooltipClient
{
public:
    SegmentedSelector() = default;
    ~SegmentedSelector() override;

    // Labels run left to right (index 1 above the switch when there are three); values[i] is
    // the parameter value label i stands for. Values that do not pair up with the labels are
    // replaced by the label indices.
    void attachToParameter (juce::RangedAudioParameter& parameter, juce::StringArray labels, juce::Array<int> values);

    // Writes the choice at a label index (clamped) to the parameter; the display changes when
    // the parameter reports back.
    void setSelectedIndex (int index);

    SwitchRowLayout computeLayout() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // JUCE does not repaint a plain component when its focus changes, and the focus ring
    // would otherwise lag behind.
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    juce::String title { "CHARACTER" };
    juce::Colour accent { 0xff3fc5c0 };
    bool vintage = false;

private:
    void onSelectorParameterValue (float value);
    void drawSegmentLabel (juce::Graphics&, int index, juce::Rectangle<float> area, juce::Justification) const;
    int numLabels() const noexcept { return labels.size(); }
    int clampedIndex (int index) const noexcept;

    juce::StringArray labels;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::Array<int> values;
    int selectedIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentedSelector)
};

// The selector's row: the two side texts measured in font, the switch between them, centred
// across the selector's width on the line centreY.
SwitchRowLayout layoutSelectorRow (const SegmentedSelector& row, const juce::Font& font, const juce::String& leftText,
                                   const juce::String& rightText, float centreY);
