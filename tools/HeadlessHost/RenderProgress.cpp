/*
 * Thins out the update calls of a render loop to occasional text lines, and closes with a 100 %
 * line if any line was shown before.
 */
#include "RenderProgress.h"

// Members are initialised in the order of their declaration, so the clock is in place when start
// calls it.
RenderProgress::RenderProgress (juce::int64 totalSamples, Clock clockIn, Output outputIn)
    : total (totalSamples), clock (std::move (clockIn)), output (std::move (outputIn)), start (clock())
{
}

void RenderProgress::update (juce::int64 samplesDone)
{
    const auto now = clock();
    // A negative lastShown means nothing was shown yet: the first line waits for the quiet period
    // alone, later ones also for the interval.
    if (now - start < quietMilliseconds || (lastShown >= 0.0 && now - lastShown < intervalMilliseconds))
        return;

    lastShown = now;
    output (line (samplesDone), false);
}

void RenderProgress::finish()
{
    if (lastShown >= 0.0)
        output (line (total), true);
}

juce::String RenderProgress::line (juce::int64 samplesDone) const
{
    // With 24000 of 96000 samples done this gives 25; an empty render counts as complete, which
    // avoids dividing by zero.
    const auto percent = total > 0 ? juce::jlimit (0, 100, (int) (samplesDone * 100 / total)) : 100;
    const auto seconds = (clock() - start) / 1000.0;
    return "rendering: " + juce::String (percent).paddedLeft (' ', 3) + " % (" + juce::String (seconds, 1) + " s)";
}
