#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "../UniqueTempFolder.h"

// Every test runs with a fresh, empty home folder, so the per-user feedback folder is never the
// developer's own.
int main (int argc, char** argv)
{
    std::signal (SIGPIPE, SIG_IGN); // the test server writes to clients that may have left

    const auto home = createUniqueTempFolder ("kv-feedback-home");
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();

    home.deleteRecursively();
    return result;
}
