#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

#include "../UniqueTempFolder.h"

// Every test gets a fresh, empty home folder: the plug-in keeps per-user files there, and no
// test may read or change the files of the person running it. The host programs that tests
// start inherit it.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const auto home = createUniqueTempFolder ("kv-integration-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceLibrary;
        status = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return status;
}
