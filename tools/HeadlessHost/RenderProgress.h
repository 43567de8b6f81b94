#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Progress of a render, shown only once the render has run for a while, so short renders
// stay quiet. The clock (milliseconds) and the output are passed in.
class RenderProgress
{
public:
    using Clock = std::function<double()>;
    using Output = std::function<void (const juce::String& line, bool final)>;

    static constexpr double quietMilliseconds = 2000.0;
    static constexpr double intervalMilliseconds = 500.0;

    RenderProgress (juce::int64 totalSamples, Clock, Output);

    void update (juce::int64 samplesDone);
    void finish();

private:
    juce::String line (juce::int64 samplesDone) const;

    juce::int64 total;
    Clock clock;
    Output output;
    double start;
    double lastShown = -1.0;
};
