/*
 * Drives the progress reporter with a clock the test sets by hand, in milliseconds, and collects
 * the lines it emits, so the timing rules are checked without waiting.
 */
#include <gtest/gtest.h>

#include "RenderProgress.h"

TEST (RenderProgress, QuietForShortRendersThenEveryHalfSecondAndAFinalLine)
{
    double now = 0.0;
    juce::StringArray lines;
    int finals = 0;
    RenderProgress progress (1000, [&] { return now; }, [&] (const juce::String& line, bool final) {
        lines.add (line);
        finals += final ? 1 : 0;
    });

    now = 1999.0;
    progress.update (400);
    EXPECT_TRUE (lines.isEmpty()) << "nothing within the first two seconds";

    // The first line comes at 2000 ms with 500 of 1000 done. The update at 2400 is dropped, being
    // 400 ms after it, and the one at 2500 is shown.
    now = 2000.0;
    progress.update (500);
    now = 2400.0;
    progress.update (600);
    now = 2500.0;
    progress.update (700);
    progress.finish();

    EXPECT_EQ (lines, (juce::StringArray { "rendering:  50 % (2.0 s)", "rendering:  70 % (2.5 s)", "rendering: 100 % (2.5 s)" }));
    EXPECT_EQ (finals, 1);
}

TEST (RenderProgress, ShortRenderEndsWithoutAnyLine)
{
    int lines = 0;
    // The clock stands at 5 ms, so even finish has nothing to say.
    RenderProgress progress (10, [] { return 5.0; }, [&] (const juce::String&, bool) { ++lines; });
    progress.update (10);
    progress.finish();
    EXPECT_EQ (lines, 0);
}
