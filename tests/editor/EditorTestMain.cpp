#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

#include "../UniqueTempFolder.h"

namespace
{
void setEnvironment (const char* name, const juce::File& folder)
{
   #if JUCE_WINDOWS
    _putenv_s (name, folder.getFullPathName().toRawUTF8());
   #else
    setenv (name, folder.getFullPathName().toRawUTF8(), 1);
   #endif
}
} // namespace

// Editors need JUCE's message manager and desktop; they write per-user files, so every run
// gets a home folder of its own.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto home = createUniqueTempFolder ("kv-editor-tests-home");
    setEnvironment ("HOME", home);
    setEnvironment ("XDG_CONFIG_HOME", home.getChildFile (".config"));

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceGui;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
