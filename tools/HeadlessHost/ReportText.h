#pragma once

#include <juce_core/juce_core.h>

// Renders a report (objects, arrays and scalars in a juce::var) as indented text for people:
// "key: value" lines, lists joined by commas, and tables for lists of flat records.
juce::String reportToText (const juce::var& report);
