/*
 * Runs the host's audio through one engine per channel, next to a dry copy delayed by the engines'
 * latency. Each block is cut into chunks; a chunk fills the dry delay, runs the engines in place,
 * then mixes in dry signal for Character changes and bypass, and applies the output fade last.
 * Character changes happen on the audio thread behind a crossfade to dry. An oversampling change
 * runs from an async update, which asks the audio thread for silence through an atomic handshake
 * and then prepares the engines again under the callback lock.
 */
#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "feedback/FeedbackFiles.h"
#include "processor/Parameters.h"
#include "processor/StateChunk.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double defaultSampleRate = 44100.0;

// Larger host blocks are cut into chunks of this size, which keeps every buffer's size and
// the engines' 4x work buffers far from overflow whatever size the host announces.
constexpr int largestPreparedBlock = 1 << 16;

// The rate is a divisor in the fade steps and the follower coefficient, so NaN, infinite, zero and
// negative rates become 44100 and the rest is limited to a finite range.
double sanitisedSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return defaultSampleRate;

    return juce::jlimit (8000.0, 768000.0, rate);
}

// Zero is kept free to mean "no block processed yet", which waitForSilence tests for; a counter
// that reads 0 is therefore stored as 1.
juce::uint32 millisecondStamp() noexcept
{
    return juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
}

// Prepared for the oversampling setting it is asked for: until a switch has re-prepared it, an
// engine plays silence.
bool isReadyToProcess (const ChannelEngine& engine) noexcept
{
    return engine.prepared && engine.oversamplingOff == engine.preparedOversamplingOff;
}
} // namespace

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", createParameterLayout())
{
    inputGainValue = valueTreeState.getRawParameterValue (ParamIDs::inputGain);
    outputGainValue = valueTreeState.getRawParameterValue (ParamIDs::outputGain);
    presetValue = valueTreeState.getRawParameterValue (ParamIDs::preset);
    crossoverValue = valueTreeState.getRawParameterValue (ParamIDs::crossover);
    bypassValue = valueTreeState.getRawParameterValue (ParamIDs::bypass);
    oversamplingValue = valueTreeState.getRawParameterValue (ParamIDs::oversampling);
    bypassParameter = valueTreeState.getParameter (ParamIDs::bypass);

    // All profiles are built up front, so a Character change has just a copy to make.
    for (int mode = 0; mode < numCharacterModes; ++mode)
        profileSlots[mode] = makeTransformerProfile (profileIndexForMode (mode));

    valueTreeState.addParameterListener (ParamIDs::oversampling, this);
}

PluginProcessor::~PluginProcessor()
{
    // The listener goes first, so no parameter change can trigger a new update after the pending
    // one is cancelled.
    valueTreeState.removeParameterListener (ParamIDs::oversampling, this);
    cancelPendingUpdate();
}

const juce::String PluginProcessor::getName() const { return pluginName; }

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match, as the engines work in place.
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

std::optional<int> PluginProcessor::getEditorWidth() const noexcept
{
    const auto width = editorWidth.load (std::memory_order_relaxed);
    return width == noEditorWidth ? std::nullopt : std::optional<int> ((int) width);
}

void PluginProcessor::setEditorWidth (std::optional<int> width) noexcept
{
    // An absent width is stored as a marker value in the same atomic, so a reader can't see a flag
    // and a width that disagree.
    editorWidth.store (width ? (juce::int64) *width : noEditorWidth, std::memory_order_relaxed);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();
    StateExtras extras;
    extras.editorWidth = getEditorWidth();

    {
        // The lock covers just the copy of the two fields; the chunk is written from the copies
        // after it is released.
        const juce::ScopedLock lock (stateLock);
        extras.storedStateVersion = storedStateVersion;
        extras.futureParams = futureParams;
    }

    writeStateChunk (std::move (state), extras, valueTreeState, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = readStateChunk (data, sizeInBytes, valueTreeState);

    // A chunk that can't be read leaves the parameters, the extras and the editor width as they
    // were.
    if (! restored)
        return;

    {
        const juce::ScopedLock lock (stateLock);
        // Kept so that the next getStateInformation can hand them back to the writer.
        storedStateVersion = restored->extras.storedStateVersion;
        futureParams = restored->extras.futureParams;
    }

    setEditorWidth (restored->extras.editorWidth);
    valueTreeState.replaceState (restored->parameters);
}

//==============================================================================
int PluginProcessor::getRequestedMode() const noexcept
{
    // Compared as a float, so no out-of-range value is ever converted to int.
    const auto x = presetValue->load (std::memory_order_relaxed);

    // Values below 1 and non-finite ones select Character 0; 1.0 up to just under 2.0 selects 1,
    // and anything from 2.0 selects 2.
    if (! std::isfinite (x) || x < 1.0f)
        return 0;

    return x < 2.0f ? 1 : 2;
}

bool PluginProcessor::isOversamplingOff() const noexcept
{
    return oversamplingValue != nullptr && oversamplingValue->load (std::memory_order_relaxed) >= 0.5f;
}

juce::File PluginProcessor::getFeedbackFolder() const
{
    // A default-constructed File means that no folder has been set.
    return feedbackFolder != juce::File() ? feedbackFolder : defaultFeedbackFolder();
}

void PluginProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    {
        // JUCE's plug-in wrappers hold this lock while they call processBlock, so the audio thread
        // can't meet half-resized buffers or half-prepared engines.
        const juce::ScopedLock lock (getCallbackLock());

        sampleRate = sanitisedSampleRate (newSampleRate);
        maxBlockSize = juce::jlimit (1, largestPreparedBlock, maximumExpectedSamplesPerBlock);
        currentMode = getRequestedMode();
        oversamplingOff = isOversamplingOff() ? 1 : 0;
        prepareEngines();

        // 15 ms: 661 samples at 44.1 kHz.
        bypassRamp.length = (int) std::floor (sampleRate * 0.015);
        const auto bypassNow = bypassValue->load (std::memory_order_relaxed) >= 0.5f ? 1.0f : 0.0f;
        // Current and target are set together, so playback starts at the bypass state with no
        // fade.
        bypassRamp.current = bypassRamp.target = bypassNow;
        bypassRamp.remaining = 0;

        dryBuffer.setSize (2, maxBlockSize, false, false, true);
        bypassRampValues.assign ((size_t) maxBlockSize, 0.0f);
        modeFadeValues.assign ((size_t) maxBlockSize, 0.0f);

        // Clears any request for silence. A waitForSilence loop running on another thread sees
        // that the value is no longer 1 and ends.
        oversamplingHandshake.exchange (0);
        outputFade = 1.0f;
        fadeInDelay = 0;
        // A 5 ms fade: the step is 1 / 220.5 at 44.1 kHz.
        outputFadeStep = (float) (1.0 / (sampleRate * 0.005));
    }

    // Called after the callback lock is released, because reportLatency takes its own lock first
    // and the callback lock second; the opposite order here could deadlock with a report from
    // another thread.
    reportLatency();
}

void PluginProcessor::loadMode (ChannelEngine& engine, int mode)
{
    // Copy-assigned, never moved: the engine keeps the name's reserved capacity, so a Character
    // change on the audio thread allocates nothing.
    engine.profile = profileSlots[mode];
    engine.updateCoefficients();
    engine.modeCurve = modeCurveTable (mode);
    // Takes the amount the ramp has reached, so a Character change in the middle of a hysteresis
    // move carries on from there.
    engine.applyHysteresisAmount (engine.amountRamp.current);
}

void PluginProcessor::prepareEngines()
{
    for (auto& engine : engines)
    {
        // isReadyToProcess compares this setting with the one the engine was prepared for.
        engine.oversamplingOff = oversamplingOff;
        loadMode (engine, currentMode);
        engine.prepare ((float) sampleRate, maxBlockSize);
    }

    // The limit keeps the read position less than one full turn behind the write position, which
    // the single wrap in writeDryDelay relies on.
    dryDelayLength = juce::jlimit (0, dryDelayCapacity - 1, engines[0].latencySamples);
    std::fill (&dryDelayLines[0][0], &dryDelayLines[0][0] + 2 * dryDelayCapacity, 0.0f);
    dryWriteIndex = 0;

    // Any Character change under way is dropped: the engines have just been loaded with
    // currentMode, and a weight of 0 means fully wet.
    modeSwitchState = ModeSwitchState::Idle;
    modeFade = 0.0f;
    modeHoldCounter = 0;
    // A 12 ms fade each way, with a hold of about 20 ms between: roughly 529 and 882 samples at
    // 44.1 kHz.
    modeFadeStep = (float) (1.0 / (sampleRate * 0.012));
    modeHoldLength = juce::jmax (1, (int) ((float) sampleRate * 0.02f));

    for (int c = 0; c < 2; ++c)
    {
        wetMeanSquare[c] = dryMeanSquare[c] = 0.0f;
        levelMatchGain[c] = 1.0f;
    }

    // A one-pole follower with a 50 ms time constant; at 44.1 kHz each sample closes about 0.045 %
    // of the gap.
    followerCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.05)));
}

void PluginProcessor::reportLatency()
{
    // The latency is read under the callback lock and reported outside it; reports from the
    // host's thread and the message thread take turns, so the last one always tells the truth.
    const juce::ScopedLock reportGuard (latencyReportLock);
    int latency = 0;

    {
        const juce::ScopedLock lock (getCallbackLock());
        latency = engines[0].latencySamples;
    }

    setLatencySamples (latency);
}

void PluginProcessor::releaseResources()
{
    const juce::ScopedLock lock (getCallbackLock());

    for (auto& engine : engines)
    {
        engine.scopeRing.markRestart();
        engine.reset();
    }

    // Cleared along with the engines, so a restart doesn't play the end of the earlier dry signal.
    std::fill (&dryDelayLines[0][0], &dryDelayLines[0][0] + 2 * dryDelayCapacity, 0.0f);
    dryWriteIndex = 0;
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBuffer (buffer, false);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The flag is combined with the bypass parameter, so either one starts the same crossfade.
    processBuffer (buffer, true);
}

void PluginProcessor::processBuffer (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedNoDenormals noDenormals;

    lastProcessMs.store (millisecondStamp(), std::memory_order_relaxed);

    // Channels beyond the second are left untouched.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    const auto n = buffer.getNumSamples();
    // The size the host really sent, which may exceed the announced one; applyOversamplingChange
    // uses the larger of the two to judge how long to wait.
    lastBlockSize.store (n, std::memory_order_relaxed);

    for (int c = 0; c < numChannels; ++c)
    {
        // 0.001 is -60 dB relative to full scale. One channel above it is enough, so the scan
        // stops there.
        if (buffer.getMagnitude (c, 0, n) > 0.001f)
        {
            lastAudibleMs.store (millisecondStamp(), std::memory_order_relaxed);
            break;
        }
    }

    // With a chunk size of 0 the loop below would not advance.
    if (maxBlockSize <= 0)
    {
        buffer.clear();
        return;
    }

    // With 1000 samples and a chunk size of 512, the chunks are 512 and 488 samples long.
    for (int start = 0; start < n; start += maxBlockSize)
        processChunk (buffer, start, juce::jmin (n - start, maxBlockSize), numChannels, bypassed);
}

void PluginProcessor::processChunk (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels, bool bypassed)
{
    // Has to come first: the engines overwrite the buffer in place, and the dry input would be
    // lost.
    writeDryDelay (buffer, start, count, numChannels);
    const auto bypassMixActive = updateBypassTarget (bypassed);

    const auto requestedMode = getRequestedMode();
    const auto modeMixActive = handleModeRequest (requestedMode, numChannels);
    const auto switchIndex = modeMixActive ? advanceModeFade (count) : 0;

    // If the fade reaches full dry at sample 99, switchIndex is 100: the old Character renders
    // samples 0 to 99 and the new one the rest, both hidden behind the dry signal at the point of
    // change.
    if (switchIndex > 0)
    {
        processEngines (buffer, start, switchIndex, numChannels);
        applyMode (requestedMode);
        processEngines (buffer, start + switchIndex, count - switchIndex, numChannels);
    }
    else
    {
        processEngines (buffer, start, count, numChannels);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = buffer.getWritePointer (c, start);
        const auto* dry = dryBuffer.getReadPointer (c);
        // Measured before any dry signal is mixed in, so the wet level is that of the engines
        // alone.
        followLevels (out, dry, count, c);

        if (modeMixActive)
            mixLevelMatchedDry (out, dry, count, c);
    }

    if (bypassMixActive)
    {
        // The ramp advances once per sample here and not inside the channel loop, so both channels
        // get the same weights.
        for (int i = 0; i < count; ++i)
            bypassRampValues[(size_t) i] = bypassRamp.nextValue();

        mixBypass (buffer, start, count, numChannels);
    }

    // Comes after every mix, so that the dry signal is silenced too.
    applyOutputFade (buffer, start, count, numChannels);
}

void PluginProcessor::writeDryDelay (const juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = buffer.getReadPointer (c, start);
        auto* dry = dryBuffer.getWritePointer (c);
        auto* line = dryDelayLines[c];
        // Each channel starts from the same index; the shared one moves on after both are done.
        auto w = dryWriteIndex;

        for (int i = 0; i < count; ++i)
        {
            // The dry path reaches the output in bypass and during Character changes, so a
            // non-finite input sample becomes silence here as it does in the engines.
            line[w] = std::isfinite (in[i]) ? in[i] : 0.0f;
            // The sample is written before it is read, so a delay of 0 returns the current input.
            // With w = 3 and a delay of 10, r is -7 and wraps to dryDelayCapacity - 7.
            const auto r = w - dryDelayLength;
            dry[i] = line[r < 0 ? r + dryDelayCapacity : r];
            w = (w + 1) % dryDelayCapacity;
        }
    }

    dryWriteIndex = (dryWriteIndex + count) % dryDelayCapacity;
}

bool PluginProcessor::updateBypassTarget (bool bypassed) noexcept
{
    const auto on = bypassed || bypassValue->load (std::memory_order_relaxed) >= 0.5f;
    bypassRamp.setTarget (on ? 1.0f : 0.0f);
    // Stays true while the ramp runs back to wet. The engines keep processing during bypass, so
    // leaving it fades into a running signal.
    return on || bypassRamp.remaining > 0;
}

void PluginProcessor::processEngines (juce::AudioBuffer<float>& buffer, int start, int n, int numChannels)
{
    if (n <= 0)
        return;

    // Repeated for each part of a split chunk, because the trim and make-up depend on currentMode,
    // which applyMode may just have changed.
    updateEngineTargets (numChannels);

    // Stereo goes through the pair call when both engines are ready; otherwise each channel is
    // handled alone and an engine that isn't ready gives silence.
    if (numChannels == 2 && isReadyToProcess (engines[0]) && isReadyToProcess (engines[1]))
    {
        engines[0].snapTargets = engines[1].snapTargets = false;
        auto* left = buffer.getWritePointer (0, start);
        auto* right = buffer.getWritePointer (1, start);
        ChannelEngine::processPair (engines[0], engines[1], left, right, left, right, n);
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        auto& engine = engines[c];
        auto* data = buffer.getWritePointer (c, start);

        if (! isReadyToProcess (engine))
        {
            juce::FloatVectorOperations::clear (data, n);
            continue;
        }

        engine.snapTargets = false;
        engine.process (data, data, n);
    }
}

void PluginProcessor::followLevels (const float* wet, const float* dry, int count, int channel) noexcept
{
    auto wetLevel = wetMeanSquare[channel];
    auto dryLevel = dryMeanSquare[channel];

    for (int i = 0; i < count; ++i)
    {
        wetLevel += (wet[i] * wet[i] - wetLevel) * followerCoefficient;
        dryLevel += (dry[i] * dry[i] - dryLevel) * followerCoefficient;
    }

    // A NaN or infinity would stay in the recursion for good, so the level starts again from 0.
    wetMeanSquare[channel] = std::isfinite (wetLevel) ? wetLevel : 0.0f;
    dryMeanSquare[channel] = std::isfinite (dryLevel) ? dryLevel : 0.0f;
}

void PluginProcessor::mixBypass (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = buffer.getWritePointer (c, start);
        const auto* dry = dryBuffer.getReadPointer (c);

        for (int i = 0; i < count; ++i)
        {
            const auto r = bypassRampValues[(size_t) i];
            // At full bypass the wet sample is left out altogether: a non-finite value times 0
            // would still give NaN.
            out[i] = r >= 1.0f ? dry[i] : (1.0f - r) * out[i] + r * dry[i];
        }
    }
}

void PluginProcessor::applyOutputFade (juce::AudioBuffer<float>& buffer, int start, int count, int numChannels) noexcept
{
    // The handshake has three values: 0 is normal running, 1 asks the audio thread to fade out,
    // and 2 is its answer that the output has reached silence.
    const auto handshake = oversamplingHandshake.load();
    const auto target = handshake == 0 ? 1.0f : 0.0f;

    // The usual case: full level and no request, so the samples stay as they are.
    if (target == 1.0f && outputFade == target)
        return;

    float* channels[2] {};
    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getWritePointer (c, start);

    for (int i = 0; i < count; ++i)
    {
        // After an oversampling change the output stays at its faded level until this count runs
        // out, giving the emptied dry delay time to fill.
        if (target > outputFade && fadeInDelay > 0)
            --fadeInDelay;
        else if (target > outputFade)
            outputFade = juce::jmin (outputFade + outputFadeStep, target);
        else
            outputFade = juce::jmax (outputFade - outputFadeStep, target);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= outputFade;
    }

    if (handshake == 1 && outputFade <= 0.0f)
    {
        // The exchange succeeds just while the value is still 1, so a request withdrawn since the
        // load above isn't overwritten with a stale answer.
        auto expected = 1;
        oversamplingHandshake.compare_exchange_strong (expected, 2);
    }
}

//==============================================================================
void PluginProcessor::updateEngineTargets (int numChannels) noexcept
{
    const auto targets = engineTargetsFor (inputGainValue->load (std::memory_order_relaxed),
                                           outputGainValue->load (std::memory_order_relaxed),
                                           crossoverValue->load (std::memory_order_relaxed),
                                           currentMode);
    // 20 dB is a factor of 10. An input gain of 0 dB arrives here as -8.4 dB, a factor of about
    // 0.38.
    const auto inputGain = std::pow (10.0f, targets.inputDb / 20.0f);
    const auto outputGain = std::pow (10.0f, targets.outputDb / 20.0f);
    const auto driveGain = driveGainFor (targets.drive);
    const auto outputCompensation = outputCompensationFor (targets.drive);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& engine = engines[c];

        if (std::isfinite (targets.inputDb))
            engine.setSmoothedTarget (engine.inputGainRamp, inputGain);

        if (std::isfinite (targets.outputDb))
            engine.setSmoothedTarget (engine.outputGainRamp, outputGain);

        // Both gains derive from the drive, so they are updated or skipped together.
        if (std::isfinite (targets.drive))
        {
            engine.setSmoothedTarget (engine.driveGainRamp, driveGain);
            engine.setSmoothedTarget (engine.outputCompensationRamp, outputCompensation);
        }

        if (std::isfinite (targets.amount))
            engine.setSmoothedTarget (engine.amountRamp, targets.amount);
    }
}

// Moves the Character switch between states once per chunk; advanceModeFade then carries it
// forward sample by sample. Returns whether dry signal has to be mixed in.
bool PluginProcessor::handleModeRequest (int requestedMode, int numChannels) noexcept
{
    const auto changeRequested = requestedMode != currentMode;

    switch (modeSwitchState)
    {
        case ModeSwitchState::Idle:
            if (changeRequested)
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    // Mean squares of 0.04 wet and 0.01 dry give a gain of 2. The small constant
                    // makes silence on both sides give 1 rather than 0 / 0. The gain is taken when
                    // leaving Idle and kept for the whole switch, so a reversal doesn't make the
                    // dry level jump.
                    const auto gain = std::sqrt ((wetMeanSquare[c] + 1e-10f) / (dryMeanSquare[c] + 1e-10f));
                    levelMatchGain[c] = std::isfinite (gain) ? juce::jlimit (0.0625f, 16.0f, gain) : 1.0f;
                }

                modeSwitchState = ModeSwitchState::FadingToDry;
            }
            break;

        case ModeSwitchState::FadingToDry:
            // The request went back to the loaded Character before the switch, so the fade turns
            // round from its present weight and nothing is loaded.
            if (! changeRequested)
                modeSwitchState = ModeSwitchState::FadingToWet;
            break;

        case ModeSwitchState::Holding:
        case ModeSwitchState::FadingToWet:
            // A further change fades to dry again from the present weight. During the hold that
            // weight is already 1, so the next sample completes the fade and restarts the hold.
            if (changeRequested)
                modeSwitchState = ModeSwitchState::FadingToDry;
            break;
    }

    return modeSwitchState != ModeSwitchState::Idle;
}

// Returns the number of samples that still belong to the old Character, or 0 when no switch falls
// in this chunk. No state here leads back to FadingToDry, so a chunk holds at most one switch.
int PluginProcessor::advanceModeFade (int count) noexcept
{
    auto switchIndex = 0;

    for (int i = 0; i < count; ++i)
    {
        switch (modeSwitchState)
        {
            case ModeSwitchState::FadingToDry:
                modeFade = juce::jmin (modeFade + modeFadeStep, 1.0f);

                if (modeFade >= 1.0f)
                {
                    modeHoldCounter = modeHoldLength;
                    modeSwitchState = ModeSwitchState::Holding;
                    // Sample i is the first fully dry one; the new Character starts with the
                    // sample after it.
                    switchIndex = i + 1;
                }
                break;

            case ModeSwitchState::Holding:
                // The weight stays at 1 while the newly loaded Character runs unheard.
                if (--modeHoldCounter <= 0)
                    modeSwitchState = ModeSwitchState::FadingToWet;
                break;

            case ModeSwitchState::FadingToWet:
                modeFade = juce::jmax (modeFade - modeFadeStep, 0.0f);

                if (modeFade <= 0.0f)
                    modeSwitchState = ModeSwitchState::Idle;
                break;

            case ModeSwitchState::Idle:
                break;
        }

        // Written for each sample, so both channels are mixed with the same weights.
        modeFadeValues[(size_t) i] = modeFade;
    }

    return switchIndex;
}

void PluginProcessor::mixLevelMatchedDry (float* out, const float* dry, int count, int channel) const noexcept
{
    const auto g = levelMatchGain[channel];

    for (int i = 0; i < count; ++i)
    {
        const auto f = modeFadeValues[(size_t) i];

        // A fully dry sample doesn't touch the engine output, so a non-finite value there can't
        // get through; at weight 0 the wet sample stays unchanged.
        if (f >= 1.0f)
            out[i] = g * dry[i];
        else if (f > 0.0f)
            out[i] = g * dry[i] * f + (1.0f - f) * out[i];
    }
}

void PluginProcessor::applyMode (int mode)
{
    if (mode == currentMode)
        return;

    currentMode = mode;

    // Both engines are loaded even when one channel is playing, so they keep the same Character.
    for (auto& engine : engines)
        loadMode (engine, mode);
}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Always deferred: the switch waits for the audio thread, and JUCE calls parameter
    // listeners with its own locks held, on whichever thread changed the value.
    if (parameterID == ParamIDs::oversampling)
        triggerAsyncUpdate();
}

void PluginProcessor::handleAsyncUpdate()
{
    applyOversamplingChange();
}

// Works in three steps: check under the lock whether anything changed, wait for silence without
// it, then take the lock again and prepare the engines.
void PluginProcessor::applyOversamplingChange()
{
    const auto off = isOversamplingOff() ? 1 : 0;
    int blockSamples = 0;
    double rate = 0.0;

    {
        const juce::ScopedLock lock (getCallbackLock());

        if (off == oversamplingOff)
            return;

        // Nothing is prepared yet, so recording the setting is enough; prepareToPlay reads the
        // parameter again and prepares for it.
        if (maxBlockSize <= 0)
        {
            oversamplingOff = off;
            return;
        }

        blockSamples = juce::jmax (maxBlockSize, lastBlockSize.load (std::memory_order_relaxed));
        rate = sampleRate;
    }

    // The callback lock must be free here, since the audio thread has to keep processing blocks to
    // fade out and answer.
    waitForSilence (blockSamples, rate);

    {
        const juce::ScopedLock lock (getCallbackLock());
        // The setting may have gone back during the wait, or prepareToPlay prepared for it.
        const auto offNow = isOversamplingOff() ? 1 : 0;

        if (offNow == oversamplingOff)
        {
            // Withdraws the request; the audio thread then fades back in from whatever level it
            // had reached.
            oversamplingHandshake.store (0);
            return;
        }

        oversamplingOff = offNow;
        // A Character change still waiting is taken over directly, since prepareEngines resets the
        // switch and loads currentMode into both engines.
        currentMode = getRequestedMode();
        prepareEngines();
        // Playback resumes from zero: first dryDelayLength samples of silence, then the 5 ms fade.
        outputFade = 0.0f;
        fadeInDelay = dryDelayLength;
        oversamplingHandshake.store (0);
    }

    // The latency may differ between the two settings.
    reportLatency();
}

void PluginProcessor::waitForSilence (int blockSamples, double rate)
{
    // 512 samples at 44.1 kHz last 11.6 ms, rounded up to 12. A last block 124 ms old or more then
    // counts as stopped, and the wait below gives up after 74 ms. The cap of 400 ms limits the
    // wait to about 850 ms.
    const auto blockMs = (juce::uint32) juce::jmin (400.0, std::ceil (blockSamples * 1000.0 / rate));
    const auto lastProcess = lastProcessMs.load (std::memory_order_relaxed);

    // With no recent block there is no audio thread to answer, so the request isn't made. The
    // unsigned subtraction stays right when the millisecond counter wraps.
    if (lastProcess == 0 || juce::Time::getMillisecondCounter() - lastProcess >= 2 * blockMs + 100)
        return;

    oversamplingHandshake.store (1);
    const auto waitStart = juce::Time::getMillisecondCounter();

    // Ends on the answer 2, on a reset to 0 by prepareToPlay, or on the time limit; the caller
    // goes on in each case and checks the setting again.
    while (oversamplingHandshake.load() == 1
           && juce::Time::getMillisecondCounter() - waitStart < 2 * blockMs + 50)
        juce::Thread::sleep (1);
}
