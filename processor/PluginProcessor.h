#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ChannelEngine.h"
#include "feedback/FeedbackSender.h"
#include "processor/CharacterModes.h"
#include "processor/CrossfadeRamp.h"

#include <atomic>
#include <limits>
#include <optional>
#include <vector>

// Over-aligned because each engine's scope ring keeps its counters on their own cache lines.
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

    // The editor's window width, kept with the project; nothing when the project holds none.
    // A stored width is kept as it is, even 0 or one outside the window's limits.
    std::optional<int> getEditorWidth() const noexcept;
    void setEditorWidth (std::optional<int> width) noexcept;

    // The folder the feedback feature uses: feedbackFolder when set, else the default one.
    juce::File getFeedbackFolder() const;

    // The left channel's (H, B) pairs. The audio thread is the ring's only writer; one reader
    // on the message thread may consume them by the ring's own rules.
    ScopeRing& getScopeRing() noexcept { return engines[0].scopeRing; }

    // juce::Time::getMillisecondCounter() of the last block with audible input; 0 means never.
    juce::uint32 getLastAudibleMs() const noexcept { return lastAudibleMs.load (std::memory_order_relaxed); }

    juce::SharedResourcePointer<beta::FeedbackSender> feedbackSender;
    juce::File feedbackFolder;
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    friend struct PluginProcessorTestAccess;

    int getRequestedMode() const noexcept;
    bool isOversamplingOff() const noexcept;
    void prepareEngines();
    void loadMode (ChannelEngine& engine, int mode);
    void reportLatency();
    void processBuffer (juce::AudioBuffer<float>& buffer, bool bypassed);
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels, bool bypassed);
    void writeDryDelay (const juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept;
    bool updateBypassTarget (bool bypassed) noexcept;
    bool handleModeRequest (int requestedMode, int numChannels) noexcept;
    int advanceModeFade (int count) noexcept;
    void processEngines (juce::AudioBuffer<float>& buffer, int start, int n, int numChannels);
    void updateEngineTargets (int numChannels) noexcept;
    void applyMode (int mode);
    void followLevels (const float* wet, const float* dry, int count, int channel) noexcept;
    void mixLevelMatchedDry (float* out, const float* dry, int count, int channel) const noexcept;
    void mixBypass (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept;
    void applyOutputFade (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept;
    void applyOversamplingChange();
    // Asks the audio thread for silence when audio ran recently, and waits for it within a bound.
    void waitForSilence (int blockSamples, double rate);

    static constexpr int dryDelayCapacity = 64;

    ChannelEngine engines[2];
    TransformerProfile profileSlots[numCharacterModes];

    std::atomic<float>* inputGainValue = nullptr;
    std::atomic<float>* outputGainValue = nullptr;
    std::atomic<float>* presetValue = nullptr;
    std::atomic<float>* crossoverValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* oversamplingValue = nullptr;
    juce::RangedAudioParameter* bypassParameter = nullptr;

    double sampleRate = 0.0;
    int maxBlockSize = 0;
    int oversamplingOff = 0;

    CrossfadeRamp bypassRamp;
    juce::AudioBuffer<float> dryBuffer;
    std::vector<float> bypassRampValues;
    float dryDelayLines[2][dryDelayCapacity] {};
    int dryWriteIndex = 0;
    int dryDelayLength = 0;

    ModeSwitchState modeSwitchState = ModeSwitchState::Idle;
    float modeFade = 0.0f;
    float modeFadeStep = 0.0f;
    int modeHoldLength = 0;
    int modeHoldCounter = 0;
    std::vector<float> modeFadeValues;
    int currentMode = 1;
    float wetMeanSquare[2] {};
    float dryMeanSquare[2] {};
    float levelMatchGain[2] { 1.0f, 1.0f };
    float followerCoefficient = 0.0f;

    // 0 idle, 1 the message thread asks for silence, 2 the audio thread reports silence.
    std::atomic<int> oversamplingHandshake { 0 };
    std::atomic<juce::uint32> lastProcessMs { 0 };
    std::atomic<juce::uint32> lastAudibleMs { 0 };
    std::atomic<int> lastBlockSize { 0 };
    float outputFade = 1.0f;
    float outputFadeStep = 0.0f;
    int fadeInDelay = 0;

    // Serialises latency reports from the host's thread and the message thread.
    juce::CriticalSection latencyReportLock;

    // Wider than int, so "none" can never be a stored width.
    static constexpr juce::int64 noEditorWidth = std::numeric_limits<juce::int64>::min();
    std::atomic<juce::int64> editorWidth { noEditorWidth };

    // A later plug-in version's state is carried through a save in this one; the lock is never
    // held together with the parameter tree's own.
    juce::CriticalSection stateLock;
    int storedStateVersion = 0;
    juce::ValueTree futureParams;

    static_assert (std::atomic<juce::uint32>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
