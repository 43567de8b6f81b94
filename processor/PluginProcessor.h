#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "feedback/FeedbackSender.h"

class alignas (64) PluginProcessor : public juce::AudioProcessor,
                                     public juce::AudioProcessorValueTreeState::Listener,
                                     public juce::AsyncUpdater
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // The editor's window width, kept with the project; 0 means none is stored.
    int getEditorWidth() const noexcept { return editorWidth.load (std::memory_order_relaxed); }
    void setEditorWidth (int width) noexcept { editorWidth.store (width, std::memory_order_relaxed); }

    // The folder the feedback feature uses: feedbackFolder when set, else the default one.
    juce::File getFeedbackFolder() const;

    juce::SharedResourcePointer<beta::FeedbackSender> feedbackSender;
    juce::File feedbackFolder;
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    juce::RangedAudioParameter* bypassParameter = nullptr;
    std::atomic<int> editorWidth { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
