#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The beta feedback card shown over the editor; until it is filled in it is an empty component.
class BetaFeedbackCard : public juce::Component
{
};
