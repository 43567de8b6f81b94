#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A VST3 plug-in loaded through JUCE's VST3PluginFormat, as a host loads it. The calling thread
// is the host's message thread and, while it processes, also the host's audio thread.
class HostedPlugin : private juce::AudioProcessorListener
{
public:
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate, int blockSize,
                                               juce::String& error);
    ~HostedPlugin() override;

    juce::AudioPluginInstance& getInstance() noexcept { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    // By name, by VST3 parameter ID, or by the string ID that a JUCE plug-in hashes into its
    // VST3 parameter ID.
    juce::HostedAudioProcessorParameter* findParameter (const juce::String& key) const;

    // Takes the text the plug-in itself shows for a value ("6", "Mode 2", "On") and refuses
    // text that the parameter does not read as one of its values.
    bool setParameterFromText (juce::HostedAudioProcessorParameter&, const juce::String& text, juce::String& error);

    // Main input and output both get `channels`; fails when the plug-in refuses that layout.
    bool setLayout (const juce::AudioChannelSet& channels, juce::String& error);

    // Deactivates and prepares again, so processing starts from a clean plug-in.
    void prepare (double sampleRate, int blockSize);
    int getNumChannels() const noexcept { return instance->getTotalNumOutputChannels(); }

    void process (juce::AudioBuffer<float>& buffer);

    // Parameter changes reach a VST3 plug-in with the next process call, and its answers (a new
    // latency) come back through the message thread: this runs silent blocks and the message
    // loop for at least `milliseconds` and until the plug-in's answers have stopped for a while.
    void settle (int milliseconds);
    void pumpMessages (int milliseconds);

    // Latency changes that reached the host, and component restarts of any kind.
    int getLatencyNotifications() const noexcept { return latencyNotifications; }
    int getRestartNotifications() const noexcept { return restartNotifications; }

private:
    HostedPlugin (std::unique_ptr<juce::AudioPluginInstance>, const juce::PluginDescription&);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::PluginDescription description;
    juce::AudioBuffer<float> silence;
    juce::MidiBuffer midi;
    int latencyNotifications = 0;
    int restartNotifications = 0;
};

// The plug-in's parameter ID as a host sees it (the VST3 ID), or empty for a parameter that
// has none.
juce::String hostParameterId (const juce::AudioProcessorParameter&);
