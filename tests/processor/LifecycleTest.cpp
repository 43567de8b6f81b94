/*
 * Tests the processor from construction through prepare, processing and release: which rates,
 * block sizes and layouts it takes, what it reports to the host, and what state each stage leaves
 * behind. Most tests prepare a ProcessorHarness, push a block or a longer signal through it and
 * then read internal fields through Access. Time stamps of 0 mean that nothing has been processed
 * or heard yet. Tests that compare two renderings demand bit-identical samples, so both processors
 * must get the same settings and the same input from the start.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"

#include <limits>

TEST (Lifecycle, UnusableRatesAndBlockSizesFallBackToSafeValues)
{
    struct Case { double rate; int block; double expectedRate; int expectedBlock; };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    // Rates that are zero, negative or not finite become 44100, while finite positive ones are
    // clamped to 8000..768000: 1000 gives 8000 and 1e7 gives 768000. Block sizes are clamped to
    // 1..65536.
    for (auto c : { Case { 0.0, 512, 44100.0, 512 }, Case { -1.0, 512, 44100.0, 512 },
                    Case { nan, 512, 44100.0, 512 }, Case { inf, 512, 44100.0, 512 },
                    Case { 48000.0, 0, 48000.0, 1 }, Case { 1000.0, 64, 8000.0, 64 },
                    Case { 1.0e7, 64, 768000.0, 64 }, Case { 48000.0, std::numeric_limits<int>::max(), 48000.0, 65536 } })
    {
        ProcessorHarness h;
        h.prepare (c.rate, c.block);
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << ", block " << c.block);

        EXPECT_EQ (Access::sampleRate (h.p()), c.expectedRate);
        EXPECT_EQ (Access::maxBlockSize (h.p()), c.expectedBlock);
        EXPECT_EQ (Access::engine (h.p(), 0).sampleRate, (float) c.expectedRate);
        // 15 ms rounded down to whole samples: 120 at 8000 Hz, 661 at 44100 Hz and 11520 at 768000
        // Hz.
        EXPECT_EQ (Access::bypassRamp (h.p()).length, (int) std::floor (c.expectedRate * 0.015));

        // The fades must still complete: a zero step would leave a Character change or an
        // oversampling switch hanging forever.
        juce::AudioBuffer<float> buffer (2, 1000);
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        // The block is longer than several of the prepared sizes, so it has to be split: a maximum
        // of 512 takes two chunks, and a maximum of 1 takes a thousand.
        h.process (buffer);
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

TEST (Lifecycle, BlockBeforePrepareIsSilentButStampsActivity)
{
    ProcessorHarness h;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The only sound is on the second channel. The output is silenced, so the audible stamp
    // checked below can only come from the input.
    buffer.setSample (1, 10, 0.5f);

    h.process (buffer);

    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (1, 64), 0.0f);
    // 0 stands for "never", so a stamp has to be at least 1.
    EXPECT_GE (Access::lastProcessMs (h.p()), 1u);
    EXPECT_GE (h.p().getLastAudibleMs(), 1u);
}

TEST (Lifecycle, AudibleInputIsLouderThanOneThousandth)
{
    struct Case { int channels; int loudChannel; float peak; bool audible; };

    // The limit itself does not count: 0.001 is inaudible and 0.0011 is audible. The sign does not
    // matter, either channel is enough, and so is a single sample, because the peak decides and
    // not an average.
    for (auto c : { Case { 2, 0, 0.001f, false }, Case { 2, 1, 0.0011f, true }, Case { 1, 0, -0.0011f, true },
                    Case { 2, 1, 0.0f, false } })
    {
        ProcessorHarness h;
        h.prepare (48000.0, 256);
        juce::AudioBuffer<float> buffer (c.channels, 256);
        buffer.clear();
        buffer.setSample (c.loudChannel, 100, c.peak);

        h.process (buffer);

        EXPECT_EQ (h.p().getLastAudibleMs() != 0, c.audible) << "peak " << c.peak << " on channel " << c.loudChannel;
        EXPECT_NE (Access::lastProcessMs (h.p()), 0u);
    }
}

TEST (Lifecycle, EmptyBlockProcessesNothingButIsStamped)
{
    ProcessorHarness h;
    h.prepare (48000.0, 256);
    juce::AudioBuffer<float> block (2, 100);
    block.clear();
    h.process (block);
    // Makes sure that a size other than 0 was stored, so that the 0 expected after the empty block
    // shows a real change.
    ASSERT_EQ (Access::lastBlockSize (h.p()), 100);

    const auto writeIndex = Access::dryWriteIndex (h.p());
    juce::AudioBuffer<float> empty (2, 0);
    h.process (empty);

    EXPECT_EQ (Access::lastBlockSize (h.p()), 0);
    // The dry line moves on by the number of samples, and an empty block has none.
    EXPECT_EQ (Access::dryWriteIndex (h.p()), writeIndex);
    EXPECT_NE (Access::lastProcessMs (h.p()), 0u);
}

TEST (Lifecycle, LongHostBlockSoundsExactlyLikeItsChunks)
{
    const auto input = stereo (sine (1300 * 4, 220.0f, 0.7f), sine (1300 * 4, 3100.0f, 0.3f));

    for (auto off : { false, true })
    {
        ProcessorHarness whole, chunked;

        for (auto* h : { &whole, &chunked })
        {
            h->set (ParamIDs::crossover, 60.0f);
            h->set (ParamIDs::inputGain, 6.0f);
            h->switchOversampling (off);
            h->prepare (48000.0, 512);
        }

        std::vector<std::vector<float>> expected = input;
        // Each host block of 1300 samples exceeds the prepared maximum of 512, so the processor
        // has to split it by itself.
        const auto fromWhole = whole.run (input, 1300);

        // The same audio in host blocks of 512, 512 and 276.
        for (int start = 0; start < (int) input[0].size(); start += 1300)
        {
            for (auto [offset, n] : { std::pair { 0, 512 }, std::pair { 512, 512 }, std::pair { 1024, 276 } })
            {
                juce::AudioBuffer<float> buffer (2, n);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + start + offset, n);
                chunked.process (buffer);
                for (int c = 0; c < 2; ++c)
                    std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                               expected[(size_t) c].begin() + start + offset);
            }
        }

        // Exact equality means that filters, ramps and delay lines carry over from chunk to chunk
        // with nothing reset or run twice at a boundary.
        EXPECT_EQ (fromWhole, expected) << (off ? "Off" : "4x");
        // Without this, two silent outputs would pass as equal.
        EXPECT_GT (*std::max_element (fromWhole[0].begin(), fromWhole[0].end()), 0.1f);
    }
}

TEST (Lifecycle, LatencyIsReportedOncePerChange)
{
    struct Case { bool off; int latency; int noticesAfterFirstPrepare; };

    // The latency starts at 0, so the first prepare with "4x" changes it to 39 and gives one
    // notice, while "Off" keeps it at 0 and gives none. Preparing again with the same settings
    // changes nothing.
    for (auto c : { Case { false, 39, 1 }, Case { true, 0, 0 } })
    {
        ProcessorHarness h;
        LatencyListener listener;
        h.p().addListener (&listener);
        h.switchOversampling (c.off);

        h.prepare (48000.0, 512);
        EXPECT_EQ (h.p().getLatencySamples(), c.latency);
        EXPECT_EQ (listener.notices, c.noticesAfterFirstPrepare);

        h.prepare (48000.0, 512);
        EXPECT_EQ (listener.notices, c.noticesAfterFirstPrepare);
        // The listener is declared after the harness and so is destroyed first; the processor must
        // not keep a pointer to it.
        h.p().removeListener (&listener);
    }
}

TEST (Lifecycle, BypassOnAtPrepareStartsFullyDry)
{
    ProcessorHarness h;
    h.set (ParamIDs::bypass, 1.0f);
    h.switchOversampling (true);
    h.prepare (48000.0, 256);

    const auto& ramp = Access::bypassRamp (h.p());
    // Preparation puts the ramp straight on its target. Starting from 0 instead would let the
    // processed signal through for the first 15 ms.
    EXPECT_EQ (ramp.current, 1.0f);
    EXPECT_EQ (ramp.target, 1.0f);
    EXPECT_EQ (ramp.remaining, 0);

    const auto input = stereo (sine (256, 440.0f, 0.5f), sine (256, 660.0f, 0.5f));
    // "Off" has no delay, so a fully dry output equals the input sample for sample.
    EXPECT_EQ (h.run (input, 256), input);
}

TEST (Lifecycle, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };

    ProcessorHarness h;
    // Input and output must have the same layout, and it must be mono or stereo; two disabled
    // buses match each other but are still refused.
    for (const auto& c : { Case { Set::mono(), Set::mono(), true }, Case { Set::stereo(), Set::stereo(), true },
                           Case { Set::mono(), Set::stereo(), false }, Case { Set::stereo(), Set::mono(), false },
                           Case { Set::quadraphonic(), Set::quadraphonic(), false },
                           Case { Set::disabled(), Set::stereo(), false }, Case { Set::disabled(), Set::disabled(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (h.p().isBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Lifecycle, FirstPrepareTakesTheRequestedCharacter)
{
    ProcessorHarness h;
    // A new processor stands at mode 1 while the parameter asks for 0, so the 0 seen after prepare
    // proves that preparation took over the request at once, with no crossfade to wait for.
    EXPECT_EQ (Access::currentMode (h.p()), 1);
    h.prepare (48000.0, 256);
    EXPECT_EQ (Access::currentMode (h.p()), 0);
    EXPECT_EQ (Access::engine (h.p(), 1).profile.name, "Jensen JT-115K-E");

    h.set (ParamIDs::preset, 2.0f);
    h.prepare (48000.0, 256);
    EXPECT_EQ (Access::currentMode (h.p()), 2);
    // The check above reads the second engine and this one the first, as both have to follow the
    // mode.
    EXPECT_EQ (Access::engine (h.p(), 0).profile.name, "FINEMET FT-3M");
}

TEST (Lifecycle, ReleaseClearsSignalStateButKeepsProcessing)
{
    ProcessorHarness h;
    h.prepare (48000.0, 512);
    const auto input = stereo (sine (4096, 440.0f, 0.5f), sine (4096, 440.0f, 0.5f));
    h.run (input, 512);

    auto& ring = Access::engine (h.p(), 0).scopeRing;
    // The mark has to lag behind the count here, or their equality after the release would prove
    // nothing.
    ASSERT_GT (ring.writeCount.load(), ring.restartMark.load());

    h.p().releaseResources();
    // The count is not set back to 0; the mark moves up to it instead, and so everything written
    // earlier lies before the restart.
    EXPECT_EQ (ring.restartMark.load(), ring.writeCount.load());
    EXPECT_EQ (Access::dryWriteIndex (h.p()), 0);

    // A fresh processor and a released one sound the same from here on.
    ProcessorHarness fresh;
    fresh.prepare (48000.0, 512);
    // There is no prepare between the release and this run: the processor has to go on with the
    // preparation it already had.
    const auto afterRelease = h.run (input, 512);
    EXPECT_EQ (afterRelease, fresh.run (input, 512));
    EXPECT_GT (*std::max_element (afterRelease[0].begin(), afterRelease[0].end()), 0.1f);
}
