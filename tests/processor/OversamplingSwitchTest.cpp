#include <gtest/gtest.h>

#include "ProcessorHarness.h"

namespace
{
constexpr int blockSize = 256;
constexpr int fadeSamples = 240; // 5 ms at 48 kHz

// Audio runs on its own thread while the test thread, JUCE's message thread, switches.
struct SwitchRecording
{
    std::vector<float> output;
    size_t firstSampleAfterSwitch = 0;
    int latencyNotices = 0;
};

SwitchRecording recordSwitch (bool toOff, bool bypass, std::function<float (long)> signal)
{
    ProcessorHarness h;
    LatencyListener listener;
    h.set (ParamIDs::bypass, bypass ? 1.0f : 0.0f);
    h.switchOversampling (! toOff);
    h.prepare (48000.0, blockSize);
    h.p().addListener (&listener);

    SwitchRecording recording;
    long sampleIndex = 0;
    const auto offBefore = Access::engine (h.p(), 0).preparedOversamplingOff;

    {
        AudioThread audio (h.p(), [&] (juce::AudioBuffer<float>& buffer) {
            buffer.setSize (2, blockSize, false, false, true);
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (0, i, signal (sampleIndex + i));
            buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

            if (recording.firstSampleAfterSwitch == 0 && Access::engine (h.p(), 0).preparedOversamplingOff != offBefore)
                recording.firstSampleAfterSwitch = recording.output.size();

            h.process (buffer);
            recording.output.insert (recording.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            sampleIndex += blockSize;
        });

        while (audio.blocksProcessed < 40)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        h.switchOversampling (toOff);
        const auto blocksAtSwitch = audio.blocksProcessed.load();

        while (audio.blocksProcessed < blocksAtSwitch + 20)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    h.p().removeListener (&listener);
    recording.latencyNotices = listener.notices;
    EXPECT_EQ (h.p().getLatencySamples(), toOff ? 0 : 39);
    return recording;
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
    // With bypass on and a constant input, the output is the output fade itself.
    for (auto toOff : { true, false })
    {
        const auto r = recordSwitch (toOff, true, [] (long) { return 1.0f; });
        const auto& out = r.output;
        const auto k = r.firstSampleAfterSwitch;
        SCOPED_TRACE (toOff ? "4x to Off" : "Off to 4x");
        ASSERT_GT (k, 0u);
        EXPECT_EQ (r.latencyNotices, 1);

        // Out: a straight 5 ms fall from full level to silence, which lasts until the switch.
        const auto fallStart = (size_t) (std::find_if (out.begin() + 40 * blockSize, out.end(),
                                                       [] (float x) { return x < 1.0f; }) - out.begin());
        ASSERT_LT (fallStart + fadeSamples, k);
        for (size_t j = 0; j < fadeSamples - 1; ++j)
            ASSERT_NEAR (out[fallStart + j], 1.0f - (float) (j + 1) / fadeSamples, 1.0e-4f) << j;
        for (auto i = fallStart + fadeSamples; i < k; ++i)
            ASSERT_EQ (out[i], 0.0f) << i;

        // In: silent for the new dry delay, then a straight 5 ms rise.
        const auto delay = toOff ? 0u : 39u;
        for (size_t i = 0; i < delay; ++i)
            ASSERT_EQ (out[k + i], 0.0f) << i;
        for (size_t j = 0; j < fadeSamples - 1; ++j)
            ASSERT_NEAR (out[k + delay + j], (float) (j + 1) / fadeSamples, 1.0e-4f) << j;
        for (auto i = k + delay + fadeSamples; i < out.size(); ++i)
            ASSERT_EQ (out[i], 1.0f) << i;
    }
}

TEST (OversamplingSwitch, ProcessedSignalNeverJumps)
{
    for (auto toOff : { true, false })
    {
        const auto r = recordSwitch (toOff, false, [] (long i) { return 0.5f * (float) std::sin (0.1 * (double) i); });
        SCOPED_TRACE (toOff ? "4x to Off" : "Off to 4x");
        const auto settledStart = (size_t) (20 * blockSize);
        const auto ownLargestStep = largestStep (r.output, settledStart, (size_t) (40 * blockSize));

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
