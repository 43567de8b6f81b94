/*
 * Builds engines in a known state, plays signals through them and measures the result. An engine
 * gets its profile and mode first, then is prepared, and only then receives its gains. Pairs that
 * playing leaves in the scope ring can be drained and described as a loop, while the level helpers
 * work on plain samples.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

void flushDenormals()
{
#if defined(__SSE__) || defined(_M_X64)
    // The register belongs to the calling thread, so another thread needs its own call. The OR
    // keeps the rounding mode and exception masks.
    _mm_setcsr (_mm_getcsr() | 0x8040); // flush-to-zero and denormals-are-zero
#endif
}

std::unique_ptr<ChannelEngine> makeEngine (const EngineSettings& settings)
{
    flushDenormals();
    auto engine = std::make_unique<ChannelEngine>();
    engine->profile = makeTransformerProfile (settings.profileIndex);
    engine->modeCurve.targetC = settings.targetC;
    engine->oversamplingOff = settings.oversamplingOff;
    engine->prepare (settings.sampleRate, settings.blockSize);

    // After prepare, targets jump until snapTargets is cleared, so the gains stand at their values
    // from the first sample. Later changes ramp.
    engine->setSmoothedTarget (engine->inputGainRamp, settings.inputGain);
    engine->setSmoothedTarget (engine->outputGainRamp, settings.outputGain);
    engine->setSmoothedTarget (engine->driveGainRamp, settings.driveGain);
    engine->setSmoothedTarget (engine->outputCompensationRamp, settings.outputCompensation);
    engine->setSmoothedTarget (engine->amountRamp, settings.amount);
    engine->snapTargets = false;
    return engine;
}

void processInBlocks (ChannelEngine& engine, std::vector<float>& signal)
{
    const int total = (int) signal.size();
    for (int start = 0; start < total; start += engine.blockSize)
        engine.process (signal.data() + start, signal.data() + start, std::min (engine.blockSize, total - start));
}

// Needs at least two whole periods, an even number of pairs in each, and peaks above zero to
// divide by.
LoopShape describeLoop (const std::vector<ScopePair>& pairs, int pairsPerPeriod)
{
    const auto period = (size_t) pairsPerPeriod;
    const ScopePair* last = pairs.data() + pairs.size() - period;
    const ScopePair* before = last - period;

    double hPeak = 0.0, bPeak = 0.0;
    for (size_t i = 0; i < period; ++i)
    {
        hPeak = std::max (hPeak, (double) std::abs (last[i].h));
        bPeak = std::max (bPeak, (double) std::abs (last[i].b));
    }

    LoopShape shape { 0.0, 0.0, 0.0 };
    for (size_t i = 0; i < period; ++i)
    {
        const auto& p = last[i];
        // The index wraps, so the last point joins the first and the area is closed.
        const auto& next = last[(i + 1) % period];
        const auto& opposite = last[(i + period / 2) % period];
        shape.closureError = std::max (shape.closureError, std::abs (p.b - before[i].b) / bPeak);
        shape.oddError = std::max ({ shape.oddError, std::abs (p.h + opposite.h) / hPeak, std::abs (p.b + opposite.b) / bPeak });
        shape.signedArea += 0.5 * ((double) p.h * next.b - (double) next.h * p.b);
    }
    return shape;
}

std::vector<ScopePair> drainScope (ScopeRing& ring)
{
    std::vector<ScopePair> pairs;
    ScopePair pair;
    while (ring.pop (pair))
        pairs.push_back (pair);
    return pairs;
}

double rms (const float* data, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * data[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

double peak (const float* data, int n)
{
    double largest = 0.0;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, (double) std::abs (data[i]));
    return largest;
}

double toDb (double linear)
{
    // The floor turns silence into -600 dB instead of minus infinity.
    return 20.0 * std::log10 (std::max (linear, 1e-30));
}
