#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include <juce_core/juce_core.h>

// A new, empty folder in the temp directory that no other process is handed. ctest runs test
// programs side by side, and a name that is first checked and then created can go to two of them.
inline juce::File createUniqueTempFolder (const juce::String& prefix)
{
    auto path = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile (prefix + "-XXXXXX").getFullPathName().toStdString();

    if (mkdtemp (path.data()) == nullptr)
        throw std::runtime_error ("cannot create a folder in " + path);

    return juce::File (juce::String::fromUTF8 (path.c_str()));
}
