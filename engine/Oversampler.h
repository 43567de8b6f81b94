#pragma once

#include "engine/AlignedFloatBuffer.h"
#include "engine/HalfbandFir.h"

// The 4x resampler around the transformer model: two half-band stages up, two down.
struct Oversampler
{
    int factor = 4;
    float baseRate = 44100.0f;
    float oversampledRate = 176400.0f;
    HalfbandFir upStages[2];
    HalfbandFir downStages[2];
    AlignedFloatBuffer buffer4x;
    AlignedFloatBuffer buffer2x;

    void reset() noexcept;
};
