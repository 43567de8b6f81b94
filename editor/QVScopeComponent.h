#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

// The Modern skin's hysteresis-loop display; until it is filled in it shows nothing.
class QVScopeComponent : public juce::Component
{
public:
    explicit QVScopeComponent (PluginProcessor& p) : processor (p) {}

private:
    [[maybe_unused]] PluginProcessor& processor;
};
