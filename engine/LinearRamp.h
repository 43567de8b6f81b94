#pragma once

// A linear smoother that lands exactly on its target on the last step.
struct LinearRamp
{
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    int length = 1;
    int remaining = 0;

    float next() noexcept
    {
        if (remaining <= 0)
            return current;

        current = (remaining == 1) ? target : current + step;
        --remaining;
        return current;
    }

    void jumpTo (float value) noexcept;
    void rampTo (float value) noexcept;

    // Re-times the ramp; one in flight starts again toward its target over the new length.
    void setLength (int newLength) noexcept;
};
