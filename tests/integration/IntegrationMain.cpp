#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

// Every test gets a fresh, empty home folder: the plug-in keeps per-user files there, and no
// test may read or change the files of the person running it. The host programs that tests
// start inherit it.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    char home[] = "/tmp/kv-integration-home-XXXXXX";
    if (mkdtemp (home) == nullptr)
        return 1;
    setenv ("HOME", home, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (home) + "/.config").c_str(), 1);

    int status = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceLibrary;
        status = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return status;
}
