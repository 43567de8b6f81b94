#pragma once

// One 2x resampling stage: a 53-tap symmetric half-band low-pass with its centre 26 samples back.
struct HalfbandFir
{
    static constexpr int numTaps = 53;
    static constexpr int centreDelay = 26;

    float buffer[numTaps] {};
    int index = 0;

    void reset() noexcept;
    float process (float x) noexcept;
};

// Writes 2n samples to dst: each input followed by a zero, filtered, with the level restored.
void upsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept;

// Filters every input sample and keeps those at even positions: writes n / 2 samples to dst.
void downsample2x (const float* src, int n, float* dst, HalfbandFir& stage) noexcept;
