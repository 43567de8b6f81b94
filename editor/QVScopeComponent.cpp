#include "editor/QVScopeComponent.h"

#include "editor/EditorStyle.h"
#include "editor/UiFont.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
// From full brightness the sixth silent tick lands exactly on 0.
constexpr float fadeStepPerTick = 1.0f / 6.0f;

// The scales never fall below this, so a very small loop stays small instead of filling the plot.
constexpr float minimumScale = 0.1f;

// Each drawn frame moves the scales a tenth of the way toward the trace's peaks.
constexpr float scaleNewWeight = 0.1f;
constexpr float scaleKeptWeight = 0.9f;

constexpr int plotMarginX = 36;
constexpr int plotMarginY = 34;

constexpr juce::uint32 axisColour = 0xff403d3b;
constexpr juce::uint32 gridColour = 0xa624221f;
constexpr juce::uint32 traceCoreColour = 0xffe0a176;

bool isFinitePair (const ScopePair& pair) noexcept
{
    return std::isfinite (pair.h) && std::isfinite (pair.b);
}
} // namespace

QVScopeComponent::QVScopeComponent (PluginProcessor& p)
    : processor (p)
{
    startTimer (tickIntervalMs);
}

QVScopeComponent::~QVScopeComponent()
{
    stopTimer();
}

//==============================================================================
// The ring is drained on every tick, heard or not, so the engine never sees a full ring and
// the trace never shows stale pairs when sound comes back.
void QVScopeComponent::timerCallback()
{
    ScopePair taken[maxPairsPerTick];
    const auto numTaken = takePairs (taken);

    if (! isAudioHeard())
    {
        fadeOut();
        return;
    }

    activity = 1.0f;

    if (appendToTrace (taken, numTaken) > 0)
        repaint();
}

int QVScopeComponent::takePairs (ScopePair* destination) noexcept
{
    auto& ring = processor.getScopeRing();
    int n = 0;

    while (n < maxPairsPerTick && ring.pop (destination[n]))
        ++n;

    return n;
}

bool QVScopeComponent::isAudioHeard() const noexcept
{
    const auto lastAudible = processor.getLastAudibleMs();
    return lastAudible != 0 && juce::Time::getMillisecondCounter() - lastAudible < heardWindowMs;
}

// A non-finite pair would poison the scales for good, so it never enters the trace.
int QVScopeComponent::appendToTrace (const ScopePair* pairs, int count) noexcept
{
    int appended = 0;

    for (int i = 0; i < count; ++i)
    {
        if (! isFinitePair (pairs[i]))
            continue;

        trace[(size_t) traceWriteIndex] = pairs[i];
        traceWriteIndex = (traceWriteIndex + 1) % traceCapacity;
        traceCount = juce::jmin (traceCount + 1, traceCapacity);
        ++appended;
    }

    return appended;
}

void QVScopeComponent::fadeOut()
{
    if (activity <= 0.0f)
        return;

    activity = juce::jmax (activity - fadeStepPerTick, 0.0f);

    if (activity <= 0.0f)
        traceCount = 0;

    repaint();
}

//==============================================================================
void QVScopeComponent::paint (juce::Graphics& g)
{
    const auto plot = getPlotArea();
    drawGrid (g, plot);

    if (traceCount >= 2 && activity > 0.0f)
        drawTrace (g, plot.toFloat());
}

// All geometry comes from the bounds at paint time.
void QVScopeComponent::resized() {}

juce::Rectangle<int> QVScopeComponent::getPlotArea() const noexcept
{
    return { plotMarginX, plotMarginY,
             juce::jmax (0, getWidth() - 2 * plotMarginX), juce::jmax (0, getHeight() - 2 * plotMarginY) };
}

void QVScopeComponent::drawGrid (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const auto left = (float) plot.getX();
    const auto right = (float) plot.getRight();
    const auto top = (float) plot.getY();
    const auto bottom = (float) plot.getBottom();
    const auto centreX = plot.getX() + plot.getWidth() / 2;
    const auto centreY = plot.getY() + plot.getHeight() / 2;

    g.setColour (juce::Colour (axisColour));
    g.drawVerticalLine (centreX, top, bottom);
    g.drawHorizontalLine (centreY, left, right);

    // A quarter, a half and three quarters of the way from the centre to each edge.
    g.setColour (juce::Colour (gridColour));
    for (int i = 1; i <= 3; ++i)
    {
        const auto dx = (int) ((float) plot.getWidth() * 0.5f * (float) i * 0.25f);
        const auto dy = (int) ((float) plot.getHeight() * 0.5f * (float) i * 0.25f);
        g.drawVerticalLine (centreX - dx, top, bottom);
        g.drawVerticalLine (centreX + dx, top, bottom);
        g.drawHorizontalLine (centreY - dy, left, right);
        g.drawHorizontalLine (centreY + dy, left, right);
    }

    g.setColour (juce::Colour (dimTextColour));
    g.setFont (getUiFont (11.0f, false));
    g.drawText ("H", juce::Rectangle<float> (right + 6.0f, (float) centreY - 7.0f, 12.0f, 14.0f), juce::Justification::centred);
    g.drawText ("B", juce::Rectangle<float> ((float) centreX - 6.0f, top - 20.0f, 12.0f, 14.0f), juce::Justification::centred);
}

int QVScopeComponent::getTraceStart() const noexcept
{
    return (traceWriteIndex - traceCount + traceCapacity) % traceCapacity;
}

// The scales follow the trace's peaks a tenth of the way per drawn frame, so the loop settles
// smoothly instead of jumping with every burst; samples beyond the scale sit on the border.
void QVScopeComponent::drawTrace (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto start = getTraceStart();
    auto pairAt = [&] (int i) -> const ScopePair& { return trace[(size_t) ((start + i) % traceCapacity)]; };

    auto peakH = minimumScale;
    auto peakB = minimumScale;
    for (int i = 0; i < traceCount; ++i)
    {
        peakH = juce::jmax (peakH, std::abs (pairAt (i).h));
        peakB = juce::jmax (peakB, std::abs (pairAt (i).b));
    }

    scaleH = scaleNewWeight * peakH + scaleKeptWeight * scaleH;
    scaleB = scaleKeptWeight * scaleB + scaleNewWeight * peakB;

    const auto left = plot.getX();
    const auto right = plot.getRight();
    const auto top = plot.getY();
    const auto bottom = plot.getBottom();

    juce::Path loop;
    loop.preallocateSpace (3 * traceCount);
    for (int i = 0; i < traceCount; ++i)
    {
        const auto& pair = pairAt (i);
        const juce::Point<float> point { juce::jlimit (left, right, left + (pair.h + scaleH) * (right - left) / (2.0f * scaleH)),
                                         juce::jlimit (top, bottom, bottom + (pair.b + scaleB) * (top - bottom) / (2.0f * scaleB)) };
        if (i == 0)
            loop.startNewSubPath (point);
        else
            loop.lineTo (point);
    }

    g.setColour (juce::Colour (accentColour).withAlpha (activity * 0.3f));
    g.strokePath (loop, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setColour (juce::Colour (traceCoreColour).withMultipliedAlpha (activity));
    g.strokePath (loop, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
