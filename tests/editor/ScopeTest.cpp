/*
 * Drives the scope without a window or a running timer: a processor turns sine blocks into pairs
 * in its ring, the tests call timerCallback to move them into the scope's trace, and paint draws
 * that trace. A repaint counter installed on the scope shows which ticks ask for a new picture.
 * Tests that need exact pairs first make audio count as heard and then push their own into the
 * ring. Whether audio was heard lately depends on real time, so ticks that expect a live trace
 * must follow soon after the audio.
 */
#include <gtest/gtest.h>

#include "RepaintCounter.h"

#include "editor/QVScopeComponent.h"
#include "processor/PluginProcessor.h"

#include <cmath>

struct ScopeTestAccess
{
    // Unrolls the scope's circular trace into a plain list, oldest pair first, by starting at
    // getTraceStart and wrapping at the capacity.
    static std::vector<ScopePair> trace (const QVScopeComponent& s)
    {
        std::vector<ScopePair> pairs;
        for (int i = 0; i < s.traceCount; ++i)
            pairs.push_back (s.trace[(size_t) ((s.getTraceStart() + i) % QVScopeComponent::traceCapacity)]);
        return pairs;
    }

    static float activity (const QVScopeComponent& s) { return s.activity; }
    static float scaleH (const QVScopeComponent& s) { return s.scaleH; }
    static float scaleB (const QVScopeComponent& s) { return s.scaleB; }
};

namespace
{
constexpr int blockSize = 512;
// One pair stands for 32 samples, so a block of 512 adds 16 pairs and ten blocks add 160.
constexpr int pairsPerBlock = blockSize / 32;

// A real processor playing a sine into a scope whose timer the test ticks by hand.
class ScopeFixture : public testing::Test
{
protected:
    ScopeFixture()
    {
        processor.prepareToPlay (48000.0, blockSize);
        scope.setBounds (0, 0, 588, 350);
        // An invisible component drops its repaint requests before they reach the counter.
        scope.setVisible (true);
        // The scope takes ownership of the counter and deletes it, so the fixture keeps a plain
        // pointer and must not free it.
        scope.setCachedComponentImage (repaints);
        repaints->count = 0; // installing the counter repaints once
    }

    // The phase runs on across blocks and calls through samplesPlayed, giving an unbroken sine of
    // about 100 Hz (0.0131 * 48000 / 2 pi). The buffer is refilled for each block because
    // processBlock works in place. Amplitude 0 still fills the ring but does not count as heard.
    void playSine (int numBlocks, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < numBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, amplitude * std::sin (0.0131f * (float) (samplesPlayed + i)));

            processor.processBlock (buffer, midi);
            samplesPlayed += blockSize;
        }
    }

    // Audio is heard, but the pairs it made are behind a restart, so the ring holds only
    // what the test puts in next. Audio counts as heard for a short while only, so a test
    // that spends longer (painting under a sanitizer on a busy machine) hears it again.
    void hearAudioWithEmptyRing()
    {
        // Prepares again because an earlier call may have left the processor released.
        processor.prepareToPlay (48000.0, blockSize);
        playSine (1);
        processor.releaseResources();
    }

    void push (std::initializer_list<ScopePair> pairs)
    {
        // A failed ASSERT leaves this helper only; the calling test runs on.
        for (auto p : pairs)
            ASSERT_TRUE (ring().push (p.h, p.b));
    }

    void waitUntilSilenceIsOld()
    {
        const auto lastAudible = processor.getLastAudibleMs();
        // The loop ends once the full window has passed, so the next tick is certain to treat the
        // audio as old.
        while (juce::Time::getMillisecondCounter() - lastAudible < QVScopeComponent::heardWindowMs)
            juce::Thread::sleep (5);
    }

    // Takes running counts, from inclusive to to exclusive, and masks them into slots. Pairs
    // already read can still be fetched until newer ones overwrite them.
    std::vector<ScopePair> ringPairs (std::uint64_t from, std::uint64_t to)
    {
        std::vector<ScopePair> pairs;
        for (auto c = from; c < to; ++c)
            pairs.push_back (ring().pairs[c & ScopeRing::slotMask]);
        return pairs;
    }

    ScopeRing& ring() { return processor.getScopeRing(); }
    std::uint64_t readCount() { return ring().readCount.load(); }
    std::vector<ScopePair> trace() const { return ScopeTestAccess::trace (scope); }
    float activity() const { return ScopeTestAccess::activity (scope); }

    juce::Image paintScope()
    {
        // Starts transparent, so alpha 0 marks pixels that paint never touched. Calling paint
        // directly bypasses the installed counter, which draws nothing, and moves the scales by
        // one frame.
        juce::Image image (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true);
        juce::Graphics g (image);
        scope.paint (g);
        return image;
    }

    // Declared before the scope, which refers to it, so it is destroyed after it.
    PluginProcessor processor;
    QVScopeComponent scope { processor };
    RepaintCounter* repaints = new RepaintCounter();
    int samplesPlayed = 0;
};

void expectSamePairs (const std::vector<ScopePair>& actual, const std::vector<ScopePair>& expected)
{
    // Stops here on a size mismatch, which keeps the loop from reading past the shorter list.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].h, expected[i].h) << "pair " << i;
        EXPECT_EQ (actual[i].b, expected[i].b) << "pair " << i;
    }
}

// Walks the first image's area and does not compare sizes, so both pictures must come from a scope
// of the same size.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST_F (ScopeFixture, TakesAtMost128PairsATickAndFadesOutOverSixSilentTicks)
{
    playSine (10);
    ASSERT_EQ (ring().writeCount.load(), 10u * pairsPerBlock);

    // 160 pairs wait: the first tick takes 128 and the second the remaining 32, with one repaint
    // each.
    scope.timerCallback();
    EXPECT_EQ (readCount(), 128u);
    EXPECT_EQ (trace().size(), 128u);
    EXPECT_EQ (repaints->count, 1);

    scope.timerCallback();
    EXPECT_EQ (readCount(), 160u);
    expectSamePairs (trace(), ringPairs (0, 160));
    EXPECT_EQ (repaints->count, 2);

    scope.timerCallback();
    EXPECT_EQ (repaints->count, 2) << "heard, but nothing new to show";
    EXPECT_EQ (activity(), 1.0f);

    waitUntilSilenceIsOld();
    const float expectedActivity[] { 5.0f / 6.0f, 4.0f / 6.0f, 3.0f / 6.0f, 2.0f / 6.0f, 1.0f / 6.0f, 0.0f };
    for (int tick = 0; tick < 6; ++tick)
    {
        scope.timerCallback();
        // The count goes from 3 to 8. The sixth tick, which empties the trace, must still repaint
        // or the last faint trace would stay on screen.
        EXPECT_EQ (repaints->count, 3 + tick);
        EXPECT_NEAR (activity(), expectedActivity[tick], 1e-6f) << "silent tick " << tick + 1;
        EXPECT_EQ (trace().size(), tick < 5 ? 160u : 0u) << "silent tick " << tick + 1;
    }
    EXPECT_EQ (activity(), 0.0f);

    // Pairs that keep coming while nothing is heard are drained and dropped without a repaint.
    playSine (2, 0.0f);
    scope.timerCallback();
    scope.timerCallback();
    // The 32 silent pairs bring the count from 160 to 192, yet the trace stays empty.
    EXPECT_EQ (readCount(), 12u * pairsPerBlock);
    EXPECT_TRUE (trace().empty());
    EXPECT_EQ (repaints->count, 8);
}

TEST_F (ScopeFixture, KeepsTheNewest512PairsInOrder)
{
    playSine (40);
    for (int tick = 0; tick < 5; ++tick)
        scope.timerCallback();

    // 40 blocks give 640 pairs, which five ticks of 128 just drain. The trace keeps the last 512,
    // counts 128 to 639.
    EXPECT_EQ (readCount(), 640u);
    expectSamePairs (trace(), ringPairs (128, 640));
}

TEST_F (ScopeFixture, NeverShowsPairsWrittenBeforeARestart)
{
    playSine (5);
    processor.prepareToPlay (48000.0, blockSize);

    scope.timerCallback();
    // The 80 old pairs are skipped in one tick by moving the read count past them. The next
    // block's pairs have counts 80 to 95.
    EXPECT_EQ (readCount(), 5u * pairsPerBlock);
    EXPECT_TRUE (trace().empty());
    EXPECT_EQ (repaints->count, 0);

    playSine (1);
    scope.timerCallback();
    expectSamePairs (trace(), ringPairs (5 * pairsPerBlock, 6 * pairsPerBlock));
}

TEST_F (ScopeFixture, NeverHeardDrainsTheRingAndNeverRepaints)
{
    playSine (10, 0.0f);
    for (int tick = 0; tick < 3; ++tick)
        scope.timerCallback();

    // 0 stands for never heard.
    EXPECT_EQ (processor.getLastAudibleMs(), 0u);
    EXPECT_EQ (readCount(), 160u);
    EXPECT_TRUE (trace().empty());
    EXPECT_EQ (activity(), 0.0f);
    EXPECT_EQ (repaints->count, 0);
}

TEST_F (ScopeFixture, SkipsPairsThatAreNotFinite)
{
    const auto inf = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    hearAudioWithEmptyRing();
    push ({ { 0.5f, 0.2f }, { nan, 0.1f }, { 0.3f, inf }, { -0.4f, -0.3f } });
    scope.timerCallback();

    // Skipped pairs still count as read; otherwise they would stay in the ring and block those
    // behind them.
    EXPECT_EQ (readCount(), ring().writeCount.load());
    expectSamePairs (trace(), { { 0.5f, 0.2f }, { -0.4f, -0.3f } });
    EXPECT_EQ (repaints->count, 1);

    push ({ { nan, nan } });
    scope.timerCallback();
    EXPECT_EQ (repaints->count, 1) << "nothing new to show";

    // A scale is a running average, so one value that is not finite would stay in it for all later
    // frames.
    paintScope();
    EXPECT_TRUE (std::isfinite (ScopeTestAccess::scaleH (scope)));
    EXPECT_TRUE (std::isfinite (ScopeTestAccess::scaleB (scope)));
}

TEST_F (ScopeFixture, DrawsOnlyTheGridUntilTheTraceHasTwoPairs)
{
    const auto gridOnly = paintScope();

    // Axes cross at the plot's centre (36 + 516 / 2, 34 + 282 / 2).
    EXPECT_EQ (gridOnly.getPixelAt (294, 100), juce::Colour (0xff403d3b));
    EXPECT_EQ (gridOnly.getPixelAt (200, 175), juce::Colour (0xff403d3b));
    EXPECT_EQ (gridOnly.getPixelAt (20, 20).getAlpha(), 0) << "outside the plot and the letters";

    hearAudioWithEmptyRing();
    push ({ { 0.5f, 0.5f } });
    scope.timerCallback();
    ASSERT_EQ (trace().size(), 1u);
    // One pair has no second point to draw a line to.
    EXPECT_TRUE (sameImages (paintScope(), gridOnly));

    // The restart hides old pairs still in the ring but leaves the trace alone, so the pair taken
    // above is still there and the next makes two.
    hearAudioWithEmptyRing();
    push ({ { -0.5f, -0.5f } });
    scope.timerCallback();
    ASSERT_EQ (trace().size(), 2u);
    EXPECT_FALSE (sameImages (paintScope(), gridOnly));
}

TEST_F (ScopeFixture, ScalesMoveATenthOfTheWayToThePeaksPerFrameAndNeverBelowATenth)
{
    hearAudioWithEmptyRing();
    push ({ { 3.0f, 0.01f }, { -2.0f, -0.02f } });
    scope.timerCallback();

    paintScope();
    // H peaks at 3, so the first frame gives 0.3 + 0.9 = 1.2. B peaks at 0.02, which is raised to
    // 0.1 and gives 0.9 + 0.01 = 0.91.
    EXPECT_FLOAT_EQ (ScopeTestAccess::scaleH (scope), 0.1f * 3.0f + 0.9f * 1.0f);
    EXPECT_FLOAT_EQ (ScopeTestAccess::scaleB (scope), 0.9f * 1.0f + 0.1f * 0.1f);

    // The gap shrinks by 0.9 a frame, so after 200 more it is below a millionth and rounding is
    // all that is left.
    for (int frame = 0; frame < 200; ++frame)
        paintScope();
    EXPECT_NEAR (ScopeTestAccess::scaleH (scope), 3.0f, 1e-4f);
    EXPECT_NEAR (ScopeTestAccess::scaleB (scope), 0.1f, 1e-5f);
}

TEST_F (ScopeFixture, TooSmallForAPlotDrawsOnlyTheLettersAndTheCollapsedTrace)
{
    hearAudioWithEmptyRing();
    push ({ { 0.5f, 0.5f }, { -0.5f, -0.5f }, { 0.2f, -0.1f } });
    scope.timerCallback();
    // The margins take 2 * 36 = 72 across and 2 * 34 = 68 down, so each side is one pixel short of
    // leaving any plot.
    scope.setSize (71, 67);

    // The plot shrinks to the point (36, 34); "H" sits right of it, "B" above it.
    const juce::Rectangle<int> letters[] { { 42, 27, 12, 14 }, { 30, 14, 12, 14 } };
    // Four pixels around (36, 34) on each side leave room for the line's width and glow at that
    // point.
    const juce::Rectangle<int> collapsedTrace { 32, 30, 9, 9 };
    const auto image = paintScope();
    int letterPixels = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            if (image.getPixelAt (x, y).getAlpha() == 0)
                continue;

            const auto inLetter = letters[0].contains (x, y) || letters[1].contains (x, y);
            letterPixels += inLetter ? 1 : 0;
            EXPECT_TRUE (inLetter || collapsedTrace.contains (x, y)) << "pixel at " << x << ", " << y;
        }
    EXPECT_GT (letterPixels, 10);
    EXPECT_TRUE (std::isfinite (ScopeTestAccess::scaleH (scope)));
}
