#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/ScopeRing.h"

#include <array>

class PluginProcessor;

// The Modern skin's live B-H loop of the left channel. A message-thread timer drains the
// engine's scope ring into a short trace; paint draws it over a grid, scaled to its peaks.
// While the input is silent the trace fades out and is then forgotten.
class QVScopeComponent : public juce::Component,
                         public juce::Timer
{
public:
    explicit QVScopeComponent (PluginProcessor&);
    ~QVScopeComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int tickIntervalMs = 33;
    static constexpr int maxPairsPerTick = 128;
    static constexpr int traceCapacity = 512;
    static constexpr juce::uint32 heardWindowMs = 150;

private:
    friend struct ScopeTestAccess;

    int takePairs (ScopePair* destination) noexcept;
    bool isAudioHeard() const noexcept;
    int appendToTrace (const ScopePair* pairs, int count) noexcept;
    void fadeOut();

    juce::Rectangle<int> getPlotArea() const noexcept;
    void drawGrid (juce::Graphics&, juce::Rectangle<int> plot);
    void drawTrace (juce::Graphics&, juce::Rectangle<float> plot);
    int getTraceStart() const noexcept;

    PluginProcessor& processor;
    std::array<ScopePair, traceCapacity> trace {};
    int traceWriteIndex = 0;
    int traceCount = 0;
    float activity = 0.0f;
    float scaleH = 1.0f;
    float scaleB = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QVScopeComponent)
};
