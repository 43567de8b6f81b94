/*
 * Checks the channel engine and the ring that hands its field pairs to a reader. Most tests take a
 * prepared engine from makeEngine, play a repeatable signal through it in place and compare the
 * result with that of another engine given the same samples. The comparisons are mostly exact,
 * because block cuts, a partner engine or the instruction set must not change a single float.
 * History stays in the engine between calls, so each compared run needs an engine of its own. The
 * AVX switch is shared by all cores instead, so the test that turns it off also turns it back on.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <type_traits>
#include <vector>

static_assert (! std::is_copy_constructible_v<ChannelEngine> && ! std::is_move_constructible_v<ChannelEngine>,
               "an engine owns aligned buffers and is shared with the scope by address");
// Heap engines rely on the aligned new of C++17 for this, as make_unique uses it for types aligned
// more strictly than the default.
static_assert (alignof (ChannelEngine) == 64);

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A sine with a click on every 37th sample. As 37 shares no factor with 512 or 32, the clicks fall
// at changing places within blocks and scope intervals.
std::vector<float> testSignal (int n)
{
    auto signal = makeSine (997.0, 0.8, 48000.0, n);
    for (int i = 0; i < n; i += 37)
        signal[(size_t) i] += 0.3f;
    return signal;
}

// The pieces must not add up to more than the signal's length. The signal is taken by value, so
// the caller can play the same samples again through another engine.
std::vector<float> processInPieces (ChannelEngine& engine, std::vector<float> signal, const std::vector<int>& pieces)
{
    int start = 0;
    for (int n : pieces)
    {
        engine.process (signal.data() + start, signal.data() + start, n);
        start += n;
    }
    return signal;
}

// The engine is built anew on each call, so the result depends on the settings and the signal
// alone.
std::vector<float> processedByFreshEngine (const EngineSettings& settings, std::vector<float> signal)
{
    auto engine = makeEngine (settings);
    processInBlocks (*engine, signal);
    return signal;
}

// A profile whose coupling high-pass passes the signal, so the field is input x drive.
std::unique_ptr<ChannelEngine> makeDirectCouplingEngine (float inputGain)
{
    auto engine = std::make_unique<ChannelEngine>();
    engine->profile.inductanceFactor = 0.0f;
    engine->profile.magnetisingInductance = 0.0f;
    engine->prepare (48000.0f, 64);
    // No block has been played yet, so the ramp jumps to the gain at once and the first sample
    // already gets all of it.
    engine->setSmoothedTarget (engine->inputGainRamp, inputGain);
    return engine;
}
} // namespace

// A rate that is zero, negative or not finite becomes 44100. Other rates are held between 8000 and
// 768000, so 1 gives 8000 and 1e9 gives 768000. A block size below 1 becomes 1.
TEST (ChannelEngine, PrepareFallsBackToASafeRateAndBlockSize)
{
    struct Case { float rate; int blockSize; float expectedRate; int expectedBlockSize; };
    for (const auto& c : { Case { 0.0f, 256, 44100.0f, 256 }, Case { -48000.0f, 256, 44100.0f, 256 },
                           Case { notANumber, 256, 44100.0f, 256 }, Case { infinity, 256, 44100.0f, 256 },
                           Case { -infinity, 256, 44100.0f, 256 }, Case { 48000.0f, 0, 48000.0f, 1 },
                           Case { 48000.0f, -5, 48000.0f, 1 }, Case { 1.0f, 64, 8000.0f, 64 },
                           Case { 1e9f, 64, 768000.0f, 64 } })
    {
        for (int off : { 0, 1 })
        {
            ChannelEngine engine;
            engine.oversamplingOff = off;
            engine.prepare (c.rate, c.blockSize);
            EXPECT_EQ (engine.sampleRate, c.expectedRate) << c.rate;
            EXPECT_EQ (engine.blockSize, c.expectedBlockSize) << c.blockSize;
            EXPECT_TRUE (engine.prepared);
            EXPECT_GT (engine.dcCoefficient, 0.0f);
            EXPECT_LT (engine.dcCoefficient, 1.0f);
        }
    }
}

// All ramps last 20 ms, but each counts steps at the rate it runs at. At 44100 the input and
// output gains take 0.02 x 44100 = 882 steps, while the three model ramps take 4 x 882 = 3528 with
// oversampling and 882 without.
TEST (ChannelEngine, PrepareSetsLatencyDcBlockerAndRampLengths)
{
    struct Case { float rate; int off; int latency; float dc; int gainRamp; int modelRamp; };
    for (const auto& c : { Case { 44100.0f, 0, 39, 0.99928761f, 882, 3528 }, Case { 48000.0f, 0, 39, 0.99934548f, 960, 3840 },
                           Case { 44100.0f, 1, 0, 0.99928761f, 882, 882 }, Case { 48000.0f, 1, 0, 0.99934548f, 960, 960 } })
    {
        ChannelEngine engine;
        engine.oversamplingOff = c.off;
        engine.prepare (c.rate, 512);
        EXPECT_EQ (engine.latencySamples, c.latency);
        EXPECT_EQ (engine.preparedOversamplingOff, c.off);
        EXPECT_FLOAT_EQ (engine.dcCoefficient, c.dc);
        EXPECT_EQ (engine.inputGainRamp.length, c.gainRamp);
        EXPECT_EQ (engine.outputGainRamp.length, c.gainRamp);
        EXPECT_EQ (engine.driveGainRamp.length, c.modelRamp);
        EXPECT_EQ (engine.outputCompensationRamp.length, c.modelRamp);
        EXPECT_EQ (engine.amountRamp.length, c.modelRamp);
        if (c.off == 0)
        {
            // The buffers hold one prepared block at each raised rate: 2048 samples at 4x and 1024
            // at 2x.
            EXPECT_EQ (engine.oversampler.buffer4x.size(), 4 * 512);
            EXPECT_EQ (engine.oversampler.buffer2x.size(), 2 * 512);
            EXPECT_EQ (engine.oversampler.oversampledRate, 4.0f * c.rate);
        }
    }
}

// Adding up 882 rounded steps could end slightly beside 2, so the last step has to deliver the
// target itself. Calls 1 to 881 stay below it, and later calls hold it.
TEST (ChannelEngine, GainRampLandsExactlyOnItsTarget)
{
    ChannelEngine engine;
    engine.prepare (44100.0f, 512);
    // Cleared by hand because no block is played here; otherwise the target would be reached at
    // once and there would be no ramp to follow.
    engine.snapTargets = false;
    engine.setSmoothedTarget (engine.inputGainRamp, 2.0f);

    for (int i = 1; i < 882; ++i)
        ASSERT_LT (engine.inputGainRamp.next(), 2.0f) << i;
    EXPECT_EQ (engine.inputGainRamp.next(), 2.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (engine.inputGainRamp.next(), 2.0f);
}

TEST (ChannelEngine, SmoothedTargetsRampJumpOrStay)
{
    ChannelEngine engine;
    engine.prepare (44100.0f, 512);
    auto& ramp = engine.outputGainRamp;

    engine.setSmoothedTarget (ramp, 0.25f);
    EXPECT_EQ (ramp.current, 0.25f) << "targets jump until the first block";
    EXPECT_EQ (ramp.remaining, 0);

    engine.snapTargets = false;
    // From 0.25 to 1.25 in 882 steps, so 441 calls lead to 0.75 with 441 steps left.
    engine.setSmoothedTarget (ramp, 1.25f);
    for (int i = 0; i < 441; ++i)
        ramp.next();
    const float halfway = ramp.current;
    EXPECT_NEAR (halfway, 0.75f, 1e-5f);

    engine.setSmoothedTarget (ramp, 1.25f + 5e-10f);
    EXPECT_EQ (ramp.remaining, 441) << "a target within 1e-9 leaves the ramp alone";

    // The new ramp starts from the value reached, about 0.75, and not from the old target, so the
    // gain does not jump. Its step is -0.75 / 882.
    engine.setSmoothedTarget (ramp, 0.0f);
    EXPECT_EQ (ramp.remaining, 882) << "a new target restarts the full length";
    EXPECT_EQ (ramp.current, halfway);
    EXPECT_FLOAT_EQ (ramp.step, -halfway / 882.0f);

    // None of these may reach the ramp: the target stays at the 0 set above, and the step stays
    // finite.
    for (float bad : { notANumber, infinity, -infinity })
    {
        engine.setSmoothedTarget (ramp, bad);
        EXPECT_EQ (ramp.target, 0.0f);
        EXPECT_TRUE (std::isfinite (ramp.step));
    }
}

TEST (ChannelEngine, ResetRestoresRampsThatAreNotFinite)
{
    ChannelEngine engine;
    engine.prepare (48000.0f, 64);
    engine.inputGainRamp.current = notANumber;
    engine.amountRamp.target = infinity;
    engine.driveGainRamp.step = notANumber;
    // A finite target beside a broken step: reset lands on 0.5 and leaves nothing to ramp. The
    // amount ramp's own target is infinite, so that one goes to 0 instead.
    engine.driveGainRamp.target = 0.5f;
    engine.reset();

    EXPECT_EQ (engine.inputGainRamp.current, 1.0f);
    EXPECT_EQ (engine.amountRamp.current, 0.0f);
    EXPECT_EQ (engine.driveGainRamp.current, 0.5f);
    EXPECT_EQ (engine.driveGainRamp.remaining, 0);
}

// Input is held to ±16 before the gain of 2, so 20 becomes 16 and then 32, while 3 passes the
// clamp and becomes 6. Infinity counts as broken and enters as 0, not as 16.
TEST (ChannelEngine, InputIsClampedBeforeTheGainAndNonFiniteSamplesEnterAsZero)
{
    struct Case { float input; float expectedModelInput; };
    for (const auto& c : { Case { 20.0f, 32.0f }, Case { 100.0f, 32.0f }, Case { -100.0f, -32.0f }, Case { 3.0f, 6.0f },
                           Case { notANumber, 0.0f }, Case { infinity, 0.0f }, Case { -infinity, 0.0f } })
    {
        auto engine = makeDirectCouplingEngine (2.0f);
        // The engine emits one scope pair per 32 samples, so this block gives exactly one to read.
        std::vector<float> block (32, c.input);
        engine->process (block.data(), block.data(), 32);

        ScopePair pair;
        ASSERT_TRUE (engine->scopeRing.pop (pair));
        EXPECT_EQ (pair.h, c.expectedModelInput * engine->drive) << c.input;
        for (float v : block)
            EXPECT_TRUE (std::isfinite (v));
    }
}

// With oversampling, filters mix neighbouring samples, so the field no longer shows one input
// value. The whole output is compared instead with that of an engine fed the replacement values
// directly.
TEST (ChannelEngine, OutOfRangeAndNonFiniteInputActLikeTheirSafeValuesAtFourTimes)
{
    struct Case { float input; float safe; };
    for (const auto& c : { Case { 100.0f, 16.0f }, Case { -1e30f, -16.0f }, Case { notANumber, 0.0f }, Case { infinity, 0.0f } })
    {
        auto bad = testSignal (2000);
        auto safe = bad;
        // Good samples surround the ten bad ones, so anything a bad sample left in the filters or
        // the core would show in the 1890 samples after them.
        for (size_t i = 100; i < 110; ++i)
        {
            bad[i] = c.input;
            safe[i] = c.safe;
        }
        EXPECT_EQ (processedByFreshEngine ({}, bad), processedByFreshEngine ({}, safe)) << c.input;
    }
}

// One bad output value costs the whole block, because the state that produced it cannot be used
// further either. Silence and a full reset let the next block start over.
TEST (ChannelEngine, NonFiniteOutputSilencesTheBlockAndResetsTheEngine)
{
    for (int off : { 0, 1 })
    {
        auto engine = makeEngine ({ 0, off });
        auto signal = testSignal (512);
        engine->process (signal.data(), signal.data(), 512);
        // Without a magnetised core, the check for a cleared one below would prove nothing.
        ASSERT_NE (engine->core.m, 0.0);

        engine->makeupGain = infinity; // as a broken coefficient would
        // The signal was overwritten in place, so each block needs new input.
        signal = testSignal (512);
        engine->process (signal.data(), signal.data(), 512);
        for (float v : signal)
            ASSERT_EQ (v, 0.0f) << off;
        EXPECT_EQ (engine->core.m, 0.0);
        EXPECT_EQ (engine->previousB, 0.0);
        EXPECT_EQ (engine->dcPrevOutput, 0.0f);

        engine->makeupGain = 1.0f;
        signal = testSignal (512);
        engine->process (signal.data(), signal.data(), 512);
        EXPECT_GT (peak (signal.data(), 512), 0.01) << "the next block starts from the cleared state";
    }
}

// Filters, ramps, core and DC blocker must all carry over from call to call. A call longer than
// the prepared 512 samples has to give what separate calls of at most 512 give.
TEST (ChannelEngine, OutputDoesNotDependOnHowTheBlockIsCut)
{
    for (int off : { 0, 1 })
    {
        auto whole = makeEngine ({ 0, off });
        auto cut = makeEngine ({ 0, off });
        auto ones = makeEngine ({ 0, off });
        const auto signal = testSignal (1300);

        // 512 + 512 + 276 = 1300, the cuts that fit the prepared size.
        const auto expected = processInPieces (*cut, signal, { 512, 512, 276 });
        EXPECT_EQ (processInPieces (*whole, signal, { 1300 }), expected) << "longer than the prepared size";
        EXPECT_EQ (processInPieces (*ones, signal, std::vector<int> (1300, 1)), expected);
    }
}

// An engine that was never prepared writes silence over all 4096 samples instead of passing its
// input through.
TEST (ChannelEngine, UnpreparedOrMismatchedEngineNeverWritesPastItsBuffers)
{
    ChannelEngine unprepared;
    unprepared.oversamplingOff = 0;
    std::vector<float> block (4096, 0.7f);
    unprepared.process (block.data(), block.data(), 4096);
    for (float v : block)
        ASSERT_EQ (v, 0.0f);

    // Prepared without buffers, then asked for 4x: the engine keeps to what it prepared.
    auto engine = makeEngine ({ 0, 1 });
    engine->oversamplingOff = 0;
    auto signal = testSignal (3000);
    // Computed before the next line overwrites the signal in place.
    const auto expected = processedByFreshEngine ({ 0, 1 }, signal);
    processInBlocks (*engine, signal);
    EXPECT_EQ (signal, expected);
}

// A failed allocation is reported through the prepared flag and not by an exception. The earlier
// successful prepare does not count any more, and a later one with a usable size brings the engine
// back.
TEST (ChannelEngine, ABlockSizeThatCannotBeAllocatedLeavesTheEngineSilent)
{
    auto engine = makeEngine ({});
    engine->prepare (48000.0f, INT_MAX);
    EXPECT_FALSE (engine->prepared);
    auto signal = testSignal (600);
    engine->process (signal.data(), signal.data(), 600);
    for (float v : signal)
        ASSERT_EQ (v, 0.0f);

    engine->prepare (48000.0f, 512);
    EXPECT_TRUE (engine->prepared);
    signal = testSignal (600);
    engine->process (signal.data(), signal.data(), 600);
    EXPECT_GT (peak (signal.data(), 600), 0.01);
}

// Exact equality would break if an engine started from uninitialised memory or shared history with
// another.
TEST (ChannelEngine, TwoEnginesFedTheSameSamplesAgreeExactly)
{
    const auto signal = testSignal (5000);
    EXPECT_EQ (processedByFreshEngine ({ 3, 0 }, signal), processedByFreshEngine ({ 3, 0 }, signal));
}

// Playing two engines together may only save time. Each must give the floats and end with the
// magnetisation that it has alone, whatever its partner does.
TEST (ChannelEngine, APairPlaysEachEngineExactlyAsItPlaysAlone)
{
    EngineSettings loud4x, loudOff, halfBlocks, lessLoud4x;
    loud4x.inputGain = loudOff.inputGain = 10.0f; // loud treble: the cores redo steps in sub-steps
    loudOff.oversamplingOff = 1;
    halfBlocks.blockSize = 256;
    lessLoud4x.inputGain = 7.0f;

    // The flags default to false, so a row names only what sets it apart.
    struct Case
    {
        const char* what;
        EngineSettings first, second;
        bool breakSecond = false;
        bool firstPlaysTreble = false;
        bool firstSilent = false;
    };
    const Case cases[] {
        { "4x, only the second sub-stepping", {}, loud4x },
        { "Off, only the second sub-stepping", { 0, 1 }, loudOff },
        { "4x, both sub-stepping", loud4x, loud4x, false, true },
        { "Off, both sub-stepping", loudOff, loudOff, false, true },
        { "4x, both sub-stepping at different levels", lessLoud4x, loud4x, false, true },
        { "two other Characters", { 3, 0 }, { 4, 0 } },
        { "a silent first engine, its field held still", {}, loud4x, false, false, true },
        { "a broken second engine is silenced and reset alone", {}, {}, true },
        { "different oversampling, played one after the other", {}, loudOff },
        { "different block sizes, played one after the other", {}, halfBlocks },
    };

    const auto treble = makeSine (15000.0, 1.0, 48000.0, 3000);
    for (const auto& c : cases)
    {
        const auto firstSignal = c.firstSilent ? std::vector<float> (3000, 0.0f) : (c.firstPlaysTreble ? treble : testSignal (3000));
        const auto& secondSignal = treble;
        auto first = makeEngine (c.first), second = makeEngine (c.second);
        auto firstAlone = makeEngine (c.first), secondAlone = makeEngine (c.second);
        // Both copies of the second engine are broken alike, so the lone one shows what silencing
        // and reset should leave, and the first must not notice.
        if (c.breakSecond)
            second->makeupGain = secondAlone->makeupGain = infinity;

        auto x = firstSignal, y = secondSignal, xAlone = firstSignal, yAlone = secondSignal;
        int start = 0;
        // These add up to 3000. The first and last exceed the prepared size and so need cutting,
        // and the single sample shifts every later cut.
        for (int n : { 700, 1, 512, 1787 })
        {
            ChannelEngine::processPair (*first, *second, x.data() + start, y.data() + start, x.data() + start, y.data() + start, n);
            firstAlone->process (xAlone.data() + start, xAlone.data() + start, n);
            secondAlone->process (yAlone.data() + start, yAlone.data() + start, n);
            start += n;
        }

        EXPECT_EQ (x, xAlone) << c.what;
        EXPECT_EQ (y, yAlone) << c.what;
        // A silenced engine gives zeros whatever its state, so the magnetisation is compared as
        // well.
        EXPECT_EQ (first->core.m, firstAlone->core.m) << c.what;
        EXPECT_EQ (second->core.m, secondAlone->core.m) << c.what;
        // Guards against two silent outputs agreeing: a signal must be heard except in the rows
        // that expect none.
        EXPECT_EQ (peak (x.data(), 3000) > 0.01, ! c.firstSilent) << c.what;
        EXPECT_EQ (peak (y.data(), 3000) == 0.0, c.breakSecond) << c.what;
    }
}

TEST (ChannelEngine, StepsGiveTheSameSamplesWithAndWithoutAvx)
{
    // The destructor runs on every way out, the skip included, so later tests find AVX allowed
    // again.
    struct AvxAllowedAgain
    {
        ~AvxAllowedAgain() { JilesAthertonCore::allowAvx (true); }
    } allowedAgain;
    if (! JilesAthertonCore::allowAvx (true))
        GTEST_SKIP() << "this processor has no AVX";

    EngineSettings loud4x, loudOff;
    loud4x.inputGain = loudOff.inputGain = 10.0f; // sub-steps and re-solves, as well as plain steps
    loudOff.oversamplingOff = 1;
    const auto treble = makeSine (15000.0, 1.0, 48000.0, 3000);
    // New engines on every call, since a second run must start from the same state as the first.
    // The paired and the single path are both covered.
    const auto played = [&] (const EngineSettings& settings)
    {
        auto first = makeEngine (settings), second = makeEngine (settings), alone = makeEngine (settings);
        auto x = testSignal (3000), y = treble, z = treble;
        ChannelEngine::processPair (*first, *second, x.data(), y.data(), x.data(), y.data(), 3000);
        alone->process (z.data(), z.data(), 3000);
        return std::vector<std::vector<float>> { x, y, z };
    };

    for (const auto& settings : { loud4x, loudOff })
    {
        const auto withAvx = played (settings);
        // Switched back on at the end of the round, or the next settings would compare the plain
        // path with itself.
        JilesAthertonCore::allowAvx (false);
        EXPECT_EQ (played (settings), withAvx) << settings.oversamplingOff;
        JilesAthertonCore::allowAvx (true);
    }
}

// The count goes by input samples, so both oversampling settings agree: 3231 samples give 100
// pairs and leave 31 samples over. Another 96000 would bring it to 3100 pairs, but writing stops
// at 2047.
TEST (ScopeRing, FillsTo2047PairsAtOnePerThirtyTwoSamples)
{
    for (int off : { 0, 1 })
    {
        auto engine = makeEngine ({ 0, off });
        std::vector<float> signal ((size_t) (32 * 100 + 31), 0.25f);
        processInBlocks (*engine, signal);
        EXPECT_EQ (engine->scopeRing.writeCount.load(), 100u) << off;

        signal.assign ((size_t) (32 * 3000), 0.25f);
        processInBlocks (*engine, signal);
        EXPECT_EQ (engine->scopeRing.writeCount.load(), 2047u) << "no reader: the ring stops, one slot free";

        EXPECT_EQ (drainScope (engine->scopeRing).size(), 2047u);
    }
}

// 3000 pairs pass through one at a time, more than the ring holds, so slots are used again.
TEST (ScopeRing, ReaderSkipsToTheRestartMarkAndSlotsWrapAround)
{
    ScopeRing ring;
    for (int i = 0; i < 3000; ++i)
    {
        ring.push ((float) i, -(float) i);
        ScopePair pair;
        ASSERT_TRUE (ring.pop (pair));
        ASSERT_EQ (pair.h, (float) i);
        ASSERT_EQ (pair.b, -(float) i);
    }

    for (int i = 0; i < 10; ++i)
        ring.push (1.0f, 1.0f);
    ring.markRestart();
    ScopePair pair;
    EXPECT_FALSE (ring.pop (pair)) << "pairs written before the restart are never read";
    // 3000 pairs read and 10 skipped. The counter runs on and does not wrap with the slots.
    EXPECT_EQ (ring.readCount.load(), 3010u);

    ring.push (7.0f, 8.0f);
    ASSERT_TRUE (ring.pop (pair));
    EXPECT_EQ (pair.h, 7.0f);
    EXPECT_EQ (pair.b, 8.0f);
}

// The ring drops pairs while it is full, so the reader may see gaps. What it does see must still
// rise, and b must be -h, which a half-written pair would break.
TEST (ScopeRing, ConsumerOnAnotherThreadSeesWholePairsInOrder)
{
    ScopeRing ring;
    std::atomic<bool> done { false };
    std::thread producer ([&] {
        for (int i = 1; i <= 200000; ++i)
            ring.push ((float) i, (float) -i);
        done = true;
    });

    float last = 0.0f;
    bool ordered = true;
    ScopePair pair;
    const auto take = [&] {
        ordered = ordered && pair.h > last && pair.b == -pair.h;
        last = pair.h;
    };
    while (! done)
        if (ring.pop (pair))
            take();
    // The producer may push its last pairs after the final failed pop above, so the ring is
    // emptied once more after the flag is seen.
    while (ring.pop (pair))
        take();
    producer.join();
    EXPECT_TRUE (ordered);
    EXPECT_GT (last, 0.0f);
}

// Exact zeros for 48000 samples: no offset and no tiny residue may come from the core or the
// filters.
TEST (ChannelEngine, FreshEngineTurnsSilenceIntoExactSilence)
{
    for (int off : { 0, 1 })
    {
        for (int index : { 0, 3, 4 })
        {
            auto engine = makeEngine ({ index, off });
            std::vector<float> block (48000, 0.0f);
            processInBlocks (*engine, block);
            for (float v : block)
                ASSERT_EQ (v, 0.0f) << "profile " << index << " oversamplingOff " << off;
        }
    }
}
