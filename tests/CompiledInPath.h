#pragma once

#include <juce_core/juce_core.h>

// The build hands the tests its paths as string literals in UTF-8. juce::File (const char*) would
// read them as ASCII, one letter per byte, and a checkout under a folder named outside ASCII
// ("/home/jürgen") would name nothing.
inline juce::File compiledInPath (const char* utf8Path)
{
    return juce::File (juce::String::fromUTF8 (utf8Path));
}
