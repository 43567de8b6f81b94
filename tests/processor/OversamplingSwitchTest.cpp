#include <gtest/gtest.h>

#include "ProcessorHarness.h"

namespace
{
constexpr int blockSize = 256;
constexpr int fadeSamples = 240; // 5 ms at 48 kHz

struct SwitchScenario
{
    bool toOff = true;
    bool bypass = false;
    std::function<float (long)> signal;
    // Runs on the audio thread, under the callback lock, before each block while the switch waits.
    std::function<void (ProcessorHarness&)> whileWaiting = [] (ProcessorHarness&) {};
};

struct SwitchRecording
{
    std::vector<float> output;
    size_t firstSampleAfterSwitch = 0;
    int latencyNotices = 0;
    int latencyAfter = 0;
    bool preparedAgain = false;
};

// Audio runs on its own thread while the test thread, JUCE's message thread, switches.
SwitchRecording recordSwitch (const SwitchScenario& scenario)
{
    ProcessorHarness h;
    LatencyListener listener;
    h.set (ParamIDs::bypass, scenario.bypass ? 1.0f : 0.0f);
    h.switchOversampling (! scenario.toOff);
    h.prepare (48000.0, blockSize);
    h.p().addListener (&listener);

    SwitchRecording recording;
    long sampleIndex = 0;
    const auto offBefore = Access::engine (h.p(), 0).preparedOversamplingOff;
    const auto& ring = Access::engine (h.p(), 0).scopeRing;
    const auto restartMark = ring.restartMark.load();

    {
        AudioThread audio (h.p(), [&] (juce::AudioBuffer<float>& buffer) {
            buffer.setSize (2, blockSize, false, false, true);
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, scenario.signal (sampleIndex + i));
            buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

            if (recording.firstSampleAfterSwitch == 0 && Access::engine (h.p(), 0).preparedOversamplingOff != offBefore)
                recording.firstSampleAfterSwitch = recording.output.size();

            if (Access::handshake (h.p()).load() == 1)
                scenario.whileWaiting (h);

            h.process (buffer);
            recording.output.insert (recording.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            sampleIndex += blockSize;
        });

        EXPECT_TRUE (waitUntil ([&] { return audio.blocksProcessed >= 40; }));

        h.switchOversampling (scenario.toOff);
        // Whatever the audio thread changed during the wait has queued an update of its own.
        h.p().handleUpdateNowIfNeeded();
        const auto blocksAtSwitch = audio.blocksProcessed.load();

        EXPECT_TRUE (waitUntil ([&] { return audio.blocksProcessed >= blocksAtSwitch + 20; }));
    }

    h.p().removeListener (&listener);
    recording.latencyNotices = listener.notices;
    recording.latencyAfter = h.p().getLatencySamples();
    EXPECT_LT (restartMark, ring.writeCount.load()); // so a preparation would have moved the mark
    recording.preparedAgain = ring.restartMark.load() != restartMark;
    return recording;
}

// With bypass on and a constant input of 1, the output is the output fade itself. From `from` on
// it must be: full level, a straight fall to silence over the fade, silence, a straight rise over
// the fade, full level to the end. `riseStart` is where the rise starts.
void expectOneDip (const std::vector<float>& out, size_t from, size_t& riseStart)
{
    const auto fallStart = (size_t) (std::find_if (out.begin() + (long) from, out.end(), [] (float x) { return x < 1.0f; }) - out.begin());
    ASSERT_LT (fallStart + fadeSamples, out.size());
    for (size_t j = 0; j < fadeSamples - 1; ++j)
        ASSERT_NEAR (out[fallStart + j], 1.0f - (float) (j + 1) / fadeSamples, 1.0e-4f) << j;

    riseStart = (size_t) (std::find_if (out.begin() + (long) (fallStart + fadeSamples), out.end(), [] (float x) { return x > 0.0f; }) - out.begin());
    for (auto i = fallStart + fadeSamples; i < riseStart; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    ASSERT_LT (riseStart + fadeSamples, out.size());
    for (size_t j = 0; j < fadeSamples - 1; ++j)
        ASSERT_NEAR (out[riseStart + j], (float) (j + 1) / fadeSamples, 1.0e-4f) << j;
    for (auto i = riseStart + fadeSamples; i < out.size(); ++i)
        ASSERT_EQ (out[i], 1.0f) << i;
}

// Runs the switch that a set "oversampling" queued, on this thread (the message thread), while a
// host thread takes `hostStep` as soon as the switch asks for silence; then the updates the host's
// changes queued. `hostStep` says whether the switch was still waiting when it looked.
template <typename HostStep>
bool switchWhileTheHostSteps (ProcessorHarness& h, HostStep hostStep)
{
    std::atomic<bool> switchReturned { false };
    auto steppedInDuringTheWait = false;
    std::thread host ([&] {
        waitUntil ([&] { return Access::handshake (h.p()).load() == 1 || switchReturned; });
        steppedInDuringTheWait = hostStep();
    });

    h.p().handleUpdateNowIfNeeded();
    switchReturned = true;
    host.join();
    h.p().handleUpdateNowIfNeeded();
    return steppedInDuringTheWait;
}

// Times one switch made on the message thread, in milliseconds.
double timeSwitch (ProcessorHarness& h, bool toOff)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    h.switchOversampling (toOff);
    return juce::Time::getMillisecondCounterHiRes() - start;
}

void processOneBlock (ProcessorHarness& h, int n)
{
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();
    h.process (buffer);
}
} // namespace

TEST (OversamplingSwitch, FadesOutPreparesAndFadesInAfterTheNewDelay)
{
    for (auto toOff : { true, false })
    {
        const auto r = recordSwitch ({ toOff, true, [] (long) { return 1.0f; } });
        SCOPED_TRACE (toOff ? "4x to Off" : "Off to 4x");
        ASSERT_GT (r.firstSampleAfterSwitch, 0u);
        EXPECT_EQ (r.latencyNotices, 1);
        EXPECT_EQ (r.latencyAfter, toOff ? 0 : 39);

        // Silent from the end of the fall until the switch, then for the new dry delay.
        size_t riseStart = 0;
        ASSERT_NO_FATAL_FAILURE (expectOneDip (r.output, 40 * blockSize, riseStart));
        EXPECT_EQ (riseStart, r.firstSampleAfterSwitch + (toOff ? 0u : 39u));
    }
}

TEST (OversamplingSwitch, SettingPutBackDuringTheWaitOnlyDipsTheOutput)
{
    // The host puts "4x" back from its audio thread while the switch to "Off" waits for silence.
    auto putBack = false;
    const auto r = recordSwitch ({ true, true, [] (long) { return 1.0f; }, [&putBack] (ProcessorHarness& h) {
                                      if (! std::exchange (putBack, true))
                                          h.set (ParamIDs::oversampling, 0.0f);
                                  } });

    ASSERT_TRUE (putBack);
    EXPECT_FALSE (r.preparedAgain);
    EXPECT_EQ (r.latencyNotices, 0);
    EXPECT_EQ (r.latencyAfter, 39);

    // Nothing was prepared, so there is no new dry delay to wait for: the rise follows the silence.
    size_t riseStart = 0;
    ASSERT_NO_FATAL_FAILURE (expectOneDip (r.output, 40 * blockSize, riseStart));
}

TEST (OversamplingSwitch, PrepareDuringTheWaitLeavesNothingToSwitch)
{
    // The audio has stalled, so the switch to "Off" waits out its bound (850 ms with these blocks),
    // unless the host prepares meanwhile, from its own thread, for the setting as it is then.
    for (auto offWhenPrepared : { false, true })
    {
        SCOPED_TRACE (offWhenPrepared ? "Off when prepared" : "4x when prepared");
        ProcessorHarness h;
        h.prepare (8000.0, 4096);
        processOneBlock (h, 4096);
        LatencyListener listener;
        h.p().addListener (&listener);
        h.set (ParamIDs::oversampling, 1.0f);

        const auto preparedWhileWaiting = switchWhileTheHostSteps (h, [&] {
            const auto waiting = Access::handshake (h.p()).load() == 1;
            h.set (ParamIDs::oversampling, offWhenPrepared ? 1.0f : 0.0f);
            h.prepare (48000.0, 512);
            return waiting;
        });
        h.p().removeListener (&listener);

        ASSERT_TRUE (preparedWhileWaiting) << "the host's thread came too late to prepare during the wait";
        EXPECT_EQ (Access::oversamplingOff (h.p()), offWhenPrepared ? 1 : 0);
        EXPECT_EQ (Access::engine (h.p(), 0).preparedOversamplingOff, offWhenPrepared ? 1 : 0);
        EXPECT_EQ (h.p().getLatencySamples(), offWhenPrepared ? 0 : 39);
        EXPECT_EQ (listener.notices, offWhenPrepared ? 1 : 0);
        // A preparation by the switch would start the output silent, to fade in.
        EXPECT_EQ (Access::outputFade (h.p()), 1.0f);
        EXPECT_EQ (Access::handshake (h.p()).load(), 0);
    }
}

TEST (OversamplingSwitch, ProcessedSignalNeverJumps)
{
    for (auto toOff : { true, false })
    {
        const auto r = recordSwitch ({ toOff, false, [] (long i) { return 0.5f * (float) std::sin (0.1 * (double) i); } });
        SCOPED_TRACE (toOff ? "4x to Off" : "Off to 4x");
        const auto settledStart = (size_t) (20 * blockSize);
        const auto ownLargestStep = largestStep (r.output, settledStart, (size_t) (40 * blockSize));

        EXPECT_EQ (r.latencyAfter, toOff ? 0 : 39);
        ASSERT_GT (ownLargestStep, 0.01f);
        EXPECT_LE (largestStep (r.output, settledStart, r.output.size()), ownLargestStep * 1.01f);
        if (! toOff)
        {
            for (size_t i = 0; i < 39; ++i)
                ASSERT_EQ (r.output[r.firstSampleAfterSwitch + i], 0.0f);
        }
    }
}

TEST (OversamplingSwitch, DoesNotWaitWhenNoAudioRuns)
{
    // 4096 samples at 48 kHz: a block takes 86 ms, so a wait would last up to 222 ms.
    ProcessorHarness neverPlayed;
    neverPlayed.prepare (48000.0, 4096);
    EXPECT_LT (timeSwitch (neverPlayed, true), 100.0);
    EXPECT_EQ (neverPlayed.p().getLatencySamples(), 0);

    ProcessorHarness stopped;
    stopped.prepare (48000.0, 4096);
    processOneBlock (stopped, 4096);
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    EXPECT_LT (timeSwitch (stopped, true), 100.0);
    EXPECT_EQ (stopped.p().getLatencySamples(), 0);
}

TEST (OversamplingSwitch, StalledAudioEndsTheWaitWithinItsBound)
{
    ProcessorHarness h;
    h.prepare (48000.0, 4096);
    processOneBlock (h, 4096);

    const auto elapsed = timeSwitch (h, true);

    EXPECT_GE (elapsed, 215.0);
    EXPECT_LT (elapsed, 300.0);
    EXPECT_EQ (h.p().getLatencySamples(), 0);
    EXPECT_EQ (Access::engine (h.p(), 0).preparedOversamplingOff, 1);
    EXPECT_EQ (Access::handshake (h.p()).load(), 0);
}

TEST (OversamplingSwitch, UnchangedSettingDoesNothing)
{
    ProcessorHarness h;
    LatencyListener listener;
    h.prepare (48000.0, 256);
    processOneBlock (h, 256);
    h.p().addListener (&listener);
    const auto& ring = Access::engine (h.p(), 0).scopeRing;
    const auto mark = ring.restartMark.load();
    ASSERT_LT (mark, ring.writeCount.load());

    h.p().handleAsyncUpdate();

    EXPECT_EQ (ring.restartMark.load(), mark); // no re-preparation
    EXPECT_EQ (listener.notices, 0);
    EXPECT_EQ (Access::handshake (h.p()).load(), 0);
    h.p().removeListener (&listener);
}

TEST (OversamplingSwitch, ChangeFromAnyThreadIsDeferredToTheMessageThread)
{
    for (auto fromOtherThread : { false, true })
    {
        ProcessorHarness h;
        h.prepare (48000.0, 256);
        auto setOff = [&h] { h.set (ParamIDs::oversampling, 1.0f); };

        if (fromOtherThread)
            std::thread (setOff).join();
        else
            setOff();

        EXPECT_EQ (Access::oversamplingOff (h.p()), 0);
        EXPECT_EQ (h.p().getLatencySamples(), 39);

        h.p().handleUpdateNowIfNeeded();
        EXPECT_EQ (Access::oversamplingOff (h.p()), 1);
        EXPECT_EQ (h.p().getLatencySamples(), 0);
    }
}

namespace
{
// A host loads the plug-in, processes its first block, then reads the texts of the "oversampling"
// parameter by setting it to each value and back (`readTexts`), and processes the rest at once.
// While the switch that the first "Off" starts waits (the audio has paused), the host's thread
// sets the values under the callback lock: the switch can only look again once they are done.
std::vector<std::vector<float>> renderAfterLoading (bool readTexts)
{
    constexpr int hostBlock = 512;
    const auto input = stereo (sine (48000, 110.0f, 0.7f), sine (48000, 165.0f, 0.5f));
    const auto first = stereo (std::vector<float> (input[0].begin(), input[0].begin() + hostBlock),
                               std::vector<float> (input[1].begin(), input[1].begin() + hostBlock));
    const auto rest = stereo (std::vector<float> (input[0].begin() + hostBlock, input[0].end()),
                              std::vector<float> (input[1].begin() + hostBlock, input[1].end()));

    ProcessorHarness h;
    // A large block bound: the switch may wait up to 734 ms, ample time for the host's thread.
    h.prepare (48000.0, 16384);
    auto output = h.run (first, hostBlock);

    if (readTexts)
    {
        auto* parameter = h.p().valueTreeState.getParameter (ParamIDs::oversampling);
        juce::StringArray texts;

        h.set (ParamIDs::oversampling, 1.0f);
        const auto readWhileWaiting = switchWhileTheHostSteps (h, [&] {
            const juce::ScopedLock lock (h.p().getCallbackLock());
            const auto waiting = Access::handshake (h.p()).load() == 1;

            for (int i = 0; i < 300; ++i)
            {
                for (auto value : { 1.0f, 0.0f })
                {
                    parameter->setValueNotifyingHost (value);
                    texts.add (parameter->getCurrentValueAsText());
                }
            }
            return waiting;
        });

        EXPECT_TRUE (readWhileWaiting) << "the host's thread came too late to read the texts during the wait";
        EXPECT_EQ (texts.size(), 600);
        EXPECT_EQ (texts[0], "Off");
        EXPECT_EQ (texts[1], "4x");
    }

    const auto processed = h.run (rest, hostBlock);
    for (size_t c = 0; c < output.size(); ++c)
        output[c].insert (output[c].end(), processed[c].begin(), processed[c].end());
    return output;
}
} // namespace

TEST (OversamplingSwitch, HostReadingTheTextsAfterLoadingLeavesTheSoundAsItWas)
{
    const auto untouched = renderAfterLoading (false);
    const auto afterTexts = renderAfterLoading (true);

    for (size_t c = 0; c < untouched.size(); ++c)
    {
        const auto firstDifference = std::mismatch (untouched[c].begin(), untouched[c].end(), afterTexts[c].begin()).first;
        EXPECT_EQ (firstDifference - untouched[c].begin(), (long) untouched[c].size()) << "channel " << c;
    }
}
