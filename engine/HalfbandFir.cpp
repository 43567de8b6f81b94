#include "engine/HalfbandFir.h"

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

int wrap (int i) noexcept
{
    return i < 0 ? i + HalfbandFir::numTaps : i;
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

void upsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        dst[2 * i] = 2.0f * stage.process (src[i]);
        dst[2 * i + 1] = 2.0f * stage.process (0.0f);
    }
}

void downsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float y = stage.process (src[i]);
        if ((i & 1) == 0)
            dst[i / 2] = y;
    }
}
