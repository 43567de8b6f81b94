#include <gtest/gtest.h>

#include "ProcessorHarness.h"

// The three threads a host drives at once: audio on its own thread, the oversampling switch on
// the message thread (this one) and state saves and restores on a host thread. Built alone for
// the ThreadSanitizer stage, so keep it to what that needs.
TEST (ThreadStress, SwitchesWhileAudioRunsAndStateIsSavedAndRestored)
{
    constexpr int switches = 1000;
    ProcessorHarness h;
    LatencyListener listener;
    h.set (ParamIDs::crossover, 30.0f);
    h.prepare (48000.0, 128);
    h.p().addListener (&listener);

    std::atomic<long> blocksStarted { 0 };
    std::atomic<bool> outputStayedFinite { true };
    std::atomic<bool> stateRunning { true };
    std::atomic<long> stateRoundTrips { 0 };
    long phase = 0;

    AudioThread audio (h.p(), [&] (juce::AudioBuffer<float>& buffer) {
        ++blocksStarted;
        buffer.setSize (2, 128, false, false, true);
        for (int i = 0; i < 128; ++i, ++phase)
            buffer.setSample (0, i, 0.5f * (float) std::sin (0.07 * (double) phase));
        buffer.copyFrom (1, 0, buffer, 0, 0, 128);

        h.process (buffer);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    outputStayedFinite = false;
    });

    std::thread stateThread ([&] {
        juce::MemoryBlock saved;
        while (stateRunning)
        {
            h.p().getStateInformation (saved);
            h.p().setStateInformation (saved.getData(), (int) saved.getSize());
            ++stateRoundTrips;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    auto audioStalledDuringASwitch = false;
    for (int i = 0; i < switches; ++i)
    {
        const auto blocksBefore = audio.blocksProcessed.load();
        h.switchOversampling (i % 2 == 0);

        // Audio keeps flowing between switches: the switch itself never blocks it for long.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (audio.blocksProcessed.load() <= blocksBefore && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        audioStalledDuringASwitch = audioStalledDuringASwitch || audio.blocksProcessed.load() <= blocksBefore;
    }

    stateRunning = false;
    stateThread.join();
    audio.stop();
    h.p().handleUpdateNowIfNeeded(); // a restore may have changed the setting meanwhile

    EXPECT_FALSE (audioStalledDuringASwitch);
    EXPECT_EQ (audio.blocksProcessed.load(), blocksStarted.load());
    EXPECT_TRUE (outputStayedFinite.load());
    EXPECT_GT (stateRoundTrips.load(), 0);
    // A restore of a state saved just before a switch puts the setting back during the switch's
    // wait, and the switch then prepares nothing; how often depends on how fast the build runs
    // (from a tenth of the switches in Release to more than half under ThreadSanitizer). So the
    // count only shows that switches went all the way through.
    EXPECT_GT (listener.notices.load(), 0);

    // Whatever the order of events, the engines and the host agree with the setting.
    const auto off = h.p().valueTreeState.getRawParameterValue (ParamIDs::oversampling)->load() >= 0.5f;
    EXPECT_EQ (Access::engine (h.p(), 0).preparedOversamplingOff, off ? 1 : 0);
    EXPECT_EQ (h.p().getLatencySamples(), off ? 0 : 39);
    h.p().removeListener (&listener);
}
