#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The Modern skin's drawing; until it is filled in, controls draw as LookAndFeel_V4 does.
class ModernLookAndFeel : public juce::LookAndFeel_V4
{
};
