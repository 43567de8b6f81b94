#pragma once

#include "HostedPlugin.h"

// Counts the heap allocations and frees inside the plug-in's process calls (JUCE's VST3
// wrapper included) while audio plays: at rest, and while each parameter changes to another
// value and back, the change arriving with the process call as a host sends it.
juce::var measureProcessAllocations (HostedPlugin&, double sampleRate, int blockSize);
