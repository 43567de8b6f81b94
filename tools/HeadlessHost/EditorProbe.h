#pragma once

#include "HostedPlugin.h"

#include <optional>

struct EditorProbeSettings
{
    int width = 0;        // a square size to show the editor at; 0 keeps the size it opens with
    juce::File screenshot; // a PNG to write; needs an X display
};

// Asks the plug-in's editor view what a host asks it (size, resizable, the size it makes of
// a few requested sizes) and, with an X display, shows the editor in a window through JUCE's
// VST3 host, resized to the requested width, and writes a screenshot of it.
std::optional<juce::var> probeEditor (HostedPlugin&, const juce::File& bundle, const EditorProbeSettings&,
                                      juce::String& error);
