#include "engine/HalfbandFir.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float centreTap = 0.49999478f;

// Taps at odd distances 1, 3, ..., 25 from the centre; every even distance is 0.
constexpr int numPairs = 13;
constexpr float pairTaps[numPairs] {
    0.31657627f,    -0.10102597f,  0.05551601f,   -0.034691125f,  0.02249181f,
    -0.014563182f,  0.009209157f,  -0.005589597f, 0.0031999385f, -0.0016901093f,
    0.0007960846f, -0.00031347384f, 8.679034e-05f,
};

constexpr int numTaps = HalfbandFir::numTaps;
constexpr int centreDelay = HalfbandFir::centreDelay;

int wrap (int i) noexcept
{
    return i < 0 ? i + numTaps : i;
}

int advance (int index, int steps) noexcept
{
    return (index + steps) % numTaps;
}

// The block paths below see the stage's input without wrapping: the history the circular buffer
// holds, then the block. They add the taps in the same order as process, so each output is the
// same float.
constexpr int chunk = 64;

// Four outputs side by side, a lane each.
using Float4 = float __attribute__ ((vector_size (16)));

Float4 load4 (const float* from) noexcept
{
    Float4 v;
    std::memcpy (&v, from, sizeof v);
    return v;
}

// What the stage's buffer would hold after these inputs went through process one by one.
void writeBack (HalfbandFir& stage, const float* inputs, int n) noexcept
{
    const int first = std::max (0, n - numTaps);
    int index = advance (stage.index, first % numTaps);
    for (int i = first; i < n; ++i)
    {
        stage.buffer[index] = inputs[i];
        index = advance (index, 1);
    }
    stage.index = index;
}
} // namespace

void HalfbandFir::reset() noexcept
{
    for (auto& v : buffer)
        v = 0.0f;
    index = 0;
}

float HalfbandFir::process (float x) noexcept
{
    buffer[index] = x;

    float y = centreTap * buffer[wrap (index - centreDelay)];
    for (int p = 0; p < numPairs; ++p)
    {
        const int distance = 2 * p + 1;
        const float pairSum = buffer[wrap (index - (centreDelay - distance))]
                            + buffer[wrap (index - (centreDelay + distance))];
        y += pairTaps[p] * pairSum;
    }

    index = (index + 1 == numTaps) ? 0 : index + 1;
    return y;
}

// Every other input of an interpolating stage is a zero: an output at an input sample has only
// its centre tap on a non-zero sample, an output at an inserted zero only its pair taps. Both
// skip the products with zeros, which add nothing to the sum.
void upsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept
{
    // The stage's buffer holds the last 26 inputs at even distances behind the next write.
    constexpr int history = centreDelay;
    bool insertedAreZero = true;
    for (int k = 1; k < numTaps; k += 2)
        insertedAreZero = insertedAreZero && stage.buffer[wrap (stage.index - k)] == 0.0f;
    if (! insertedAreZero)
    {
        for (int i = 0; i < n; ++i)
        {
            dst[2 * i] = 2.0f * stage.process (src[i]);
            dst[2 * i + 1] = 2.0f * stage.process (0.0f);
        }
        return;
    }

    float line[history + chunk];
    for (int k = 0; k < history; ++k)
        line[k] = stage.buffer[wrap (stage.index - 2 * (history - k))];

    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        std::copy (src + start, src + start + count, line + history);
        for (int i = 0; i < count; ++i)
        {
            const float* now = line + history + i; // the input of this pair of outputs
            dst[2 * (start + i)] = 2.0f * (centreTap * now[-centreDelay / 2]);
            // At an inserted zero the pair at distance 2p + 1 falls on inputs p - 12 and -13 - p;
            // the sum starts from 0 as the centre term does on a zero.
            float y = 0.0f;
            for (int p = 0; p < numPairs; ++p)
                y += pairTaps[p] * (now[p - 12] + now[-13 - p]);
            dst[2 * (start + i) + 1] = 2.0f * y;
        }
        std::copy (line + count, line + count + history, line);
    }

    // The last inputs and their inserted zeros fill the whole buffer.
    int index = stage.index;
    for (int i = std::max (0, n - (numTaps + 1) / 2); i < n; ++i)
    {
        const int at = advance (index, 2 * i % numTaps);
        stage.buffer[at] = src[i];
        stage.buffer[advance (at, 1)] = 0.0f;
    }
    stage.index = advance (index, 2 * n % numTaps);
}

// Outputs at odd positions are dropped, so they are never computed; their inputs still enter
// the history. The input is held as two lines, its even and its odd positions: a tap then falls
// on consecutive entries for consecutive outputs, and four outputs are computed at once.
void downsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept
{
    constexpr int history = numTaps - 1; // even, so the chunk's inputs keep their positions' parity
    constexpr int lineLength = (history + chunk) / 2;
    float lines[2][lineLength] {}; // a last group of fewer than four outputs reads past the inputs
    auto put = [&lines] (int position, float x) { lines[position % 2][position / 2] = x; };
    for (int k = 0; k < history; ++k)
        put (k, stage.buffer[wrap (stage.index - (history - k))]);

    // Output o of a chunk sits at input position history + 2o: its centre tap on the even line,
    // its pair at distance 2p + 1 on odd entries o + 13 + p and o + 12 - p.
    constexpr int first = centreDelay / 2;
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        for (int k = 0; k < count; ++k)
            put (history + k, src[start + k]);

        const float* even = lines[0];
        const float* odd = lines[1];
        float* out = dst + start / 2;
        const int outputs = (count + 1) / 2;
        for (int o = 0; o < outputs; o += 4)
        {
            Float4 y = centreTap * load4 (even + first + o);
            for (int p = 0; p < numPairs; ++p)
                y += pairTaps[p] * (load4 (odd + first + o + p) + load4 (odd + first - 1 + o - p));
            std::memcpy (out + o, &y, sizeof (float) * (size_t) std::min (4, outputs - o));
        }

        for (auto& line : lines)
            std::copy (line + count / 2, line + count / 2 + history / 2, line);
    }

    writeBack (stage, src, n);
}
