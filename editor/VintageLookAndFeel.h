#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Vintage skin's drawing; until it is filled in, controls draw as LookAndFeel_V4 does.
class VintageLookAndFeel : public juce::LookAndFeel_V4
{
};
