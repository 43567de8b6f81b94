#pragma once

#include <juce_core/juce_core.h>

// Writes a flat JSON object with the exact bytes the feedback files use: "{", one
// `  "key": value` line per property (comma after all but the last), "}", CR LF between lines
// and none after the last. Booleans and integers are written as such; every other value is
// written as a string. Non-ASCII text stays plain UTF-8 (JUCE 7's own writer escapes it).
juce::String toJsonText (const juce::NamedValueSet& properties);
