#pragma once

#include "FactoryInfo.h"
#include "HostedPlugin.h"

// What a host learns about a plug-in, as plain data (juce::var) that prints as text or JSON.

juce::var describeIdentity (const FactoryInfo&);

// ID (the VST3 parameter ID), name, unit label, the ends of the range and the default as the
// plug-in shows them, the VST3 step count (0: continuous), automatable, host bypass.
juce::var describeParameters (HostedPlugin&);

// The default layout and bus names, and which main-bus layouts the plug-in accepts.
juce::var describeBuses (HostedPlugin&);

// Prepares the plug-in, lets pending changes land and reads the latency the host was told.
juce::var describeLatency (HostedPlugin&, double sampleRate, int blockSize);

struct ParameterSetting
{
    juce::String key;
    juce::String value;
};

bool applyParameterSettings (HostedPlugin&, const std::vector<ParameterSetting>&, juce::String& error);

// The parameters and their values as the plug-in shows them now, e.g. "Input Gain 6.0 dB".
juce::StringArray describeParameterValues (HostedPlugin&);
