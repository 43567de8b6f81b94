// The engine is tuned for speed; the reference build computes the same model plainly. Played
// the same material with the same settings and the same blocks, the two must agree sample for
// sample.
#include "DriveLikeProcessor.h"
#include "EngineTestSupport.h"
#include "ReferenceChannelEngine.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace
{
// An absolute difference between samples, 100 dB below an amplitude of 1.
constexpr double tolerance = 1e-5;
constexpr float rate = 48000.0f;

// Seconds of material per case: 10 unless the build asks for a shorter run (sanitizers, wine).
double materialSeconds()
{
    const char* seconds = std::getenv ("KV_ACCURACY_SECONDS");
    // Text that is not a number reads as 0 and so gives the minimum of 0.1 s, which is 4800
    // samples.
    return seconds != nullptr ? std::max (0.1, std::atof (seconds)) : 10.0;
}

struct Material
{
    const char* name;
    float inputGainDb;
    float hysteresisPercent;
    // Takes the length from the test, so the same entry serves short and long runs.
    std::function<std::vector<float> (int numSamples)> render;
    // Settings the user moves to halfway through, so every smoother ramps on the way.
    bool automated = false;
    // Blocks of many lengths up to the prepared size, as hosts and the processor's chunks give.
    bool irregularBlocks = false;
};

// The lengths repeat after ten blocks, so block 10 has length 1 again. The prepared size must be
// at least 512 for irregular material, as the output buffers hold just one prepared block.
int blockLength (const Material& material, int blockIndex, int preparedSize)
{
    static constexpr int lengths[] { 1, 3, 64, 511, 17, 512, 2, 128, 255, 5 };
    return material.irregularBlocks ? lengths[blockIndex % std::size (lengths)] : preparedSize;
}

const Material materials[] {
    { "PinkNoise", 0.0f, 0.0f, [] (int n) { return makePinkNoise (n, -12.0, 1); } },
    { "Sine1k", 0.0f, 0.0f, [] (int n) { return makeSine (1000.0, 1.0, rate, n); } },
    { "Sine60HzDeepSaturation", 20.0f, 50.0f, [] (int n) { return makeSine (60.0, 1.0, rate, n); } },
    { "WorstCase", 20.0f, 100.0f, [] (int n) { return makeSine (15000.0, 1.0, rate, n); } },
    { "PinkNoiseWhileSettingsMove", 0.0f, 0.0f, [] (int n) { return makePinkNoise (n, -6.0, 2); }, true },
    { "PinkNoiseInIrregularBlocks", 6.0f, 30.0f, [] (int n) { return makePinkNoise (n, -12.0, 3); }, false, true },
};

// The material is pointed to, not copied; the table it points into lives as long as the program.
struct AccuracyCase
{
    int character;
    bool oversamplingOff;
    const Material* material;
};

// Test names may hold only letters, digits and underscores. Character 0 without oversampling gives
// Mode1Off_PinkNoise.
std::string describe (const AccuracyCase& c)
{
    return "Mode" + std::to_string (c.character + 1) + (c.oversamplingOff ? "Off_" : "4x_") + c.material->name;
}

std::string caseName (const testing::TestParamInfo<AccuracyCase>& info)
{
    return describe (info.param);
}

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of AccuracyCase.
// Without it, a failure would print the raw bytes.
void PrintTo (const AccuracyCase& c, std::ostream* os)
{
    *os << describe (c);
}

std::vector<AccuracyCase> everyCase()
{
    // 6 materials x 3 characters x 2 oversampling settings make 36 cases. The loop must go by
    // reference, or the stored address would be that of a copy that is gone.
    std::vector<AccuracyCase> cases;
    for (const auto& material : materials)
        for (int character = 0; character < 3; ++character)
            for (bool off : { false, true })
                cases.push_back ({ character, off, &material });
    return cases;
}

class EngineAccuracy : public testing::TestWithParam<AccuracyCase>
{
};
} // namespace

TEST_P (EngineAccuracy, MatchesTheReferenceBuildSampleBySample)
{
    const auto& param = GetParam();
    const auto& material = *param.material;

    ChannelSettings settings;
    settings.character = param.character;
    settings.oversamplingOff = param.oversamplingOff;
    settings.sampleRate = rate;
    settings.inputGainDb = material.inputGainDb;
    settings.hysteresisPercent = material.hysteresisPercent;

    // Set before either engine runs, so both treat denormals alike.
    flushDenormals();
    auto engine = std::make_unique<ChannelEngine>();
    auto reference = std::make_unique<ReferenceChannelEngine>();
    prepareLikeProcessor (*engine, settings);
    prepareLikeProcessor (*reference, settings);

    const int total = (int) (materialSeconds() * rate);
    const auto input = material.render (total);
    std::vector<float> fast ((size_t) settings.blockSize), slow ((size_t) settings.blockSize);

    double largestError = 0.0, sumOfSquares = 0.0;
    int worstSample = -1;
    // The body sets n before the loop adds it to start, so start moves on by the block just
    // played.
    for (int start = 0, blockIndex = 0, n = 0; start < total; start += n, ++blockIndex)
    {
        // Takes effect at the first block that starts in the second half, for both engines alike,
        // so their ramps begin on the same sample.
        if (material.automated && start >= total / 2)
        {
            settings.inputGainDb = 9.0f;
            settings.outputGainDb = -4.5f;
            settings.hysteresisPercent = 70.0f;
        }
        setTargetsLikeProcessor (*engine, settings);
        setTargetsLikeProcessor (*reference, settings);

        n = std::min (blockLength (material, blockIndex, settings.blockSize), total - start);
        // Both engines read the same input, so neither may work in place.
        engine->process (input.data() + start, fast.data(), n);
        reference->process (input.data() + start, slow.data(), n);

        for (int i = 0; i < n; ++i)
        {
            double error = std::abs ((double) fast[(size_t) i] - slow[(size_t) i]);
            // A NaN compares false with everything and would slip past the check for the largest
            // error. As infinity it fails the test and marks its sample.
            if (std::isnan (error))
                error = std::numeric_limits<double>::infinity();
            if (error > largestError)
            {
                largestError = error;
                worstSample = start + i;
            }
            // Summed over the reference output, so the level check below does not rest on the
            // engine under test.
            sumOfSquares += (double) slow[(size_t) i] * slow[(size_t) i];
        }
    }

    EXPECT_LE (largestError, tolerance) << "worst at sample " << worstSample << " of " << total;
    // Silence on both sides would agree trivially.
    EXPECT_GT (toDb (std::sqrt (sumOfSquares / total)), -40.0);
}

INSTANTIATE_TEST_SUITE_P (EveryCharacterBothOversamplingSettings, EngineAccuracy, testing::ValuesIn (everyCase()), caseName);
