#pragma once

#include "PluginReport.h"
#include "RenderProgress.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>

struct RenderSettings
{
    juce::File bundle;
    juce::File input;
    juce::File output;
    double sampleRate = 0.0; // 0: the input file's own rate; otherwise the input is resampled
    int blockSize = 512;
    std::vector<ParameterSetting> parameters;
};

struct RenderSummary
{
    double sampleRate = 0.0;
    int blockSize = 0;
    int channels = 0;
    juce::int64 samples = 0;
    int latencySamples = 0;
    juce::StringArray parameterValues;
    std::vector<float> inputPeaks;
    std::vector<float> outputPeaks;
    double processingSeconds = 0.0;
    double realTimeFactor = 0.0;
};

// Opens the input or says clearly why not: missing, a folder, unreadable, not audio, or not one
// whole frame of it. A WAV or AIFF file is read as far as it holds audio; when its header
// promised more, `shortfall` says how much.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File&, juce::String& error, juce::String& shortfall);

// Writes 32-bit float WAV through a temporary file, so a failed write leaves no partial file.
bool writeWavFile (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, juce::String& error);

struct RenderCallbacks
{
    RenderProgress::Output progress;
    std::function<void (const juce::String&)> warning;
    std::function<bool()> stopRequested; // checked once a block; a stopped render writes nothing
};

// Renders the input through the plug-in into a 32-bit float WAV file. The output is as long as
// the input and lined up with it: the plug-in's latency is taken off the start and made up by
// running the plug-in on silence after the end, as a host's offline bounce does.
std::optional<RenderSummary> renderFile (const RenderSettings&, const RenderCallbacks&, juce::String& error);

juce::var describeRender (const RenderSummary&, const juce::File& output);
