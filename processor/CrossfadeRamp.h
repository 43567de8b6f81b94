#pragma once

#include "processor/JuceCompat.h"

// A linear crossfade weight that lands exactly on its target. Setting the target it already
// has leaves a running ramp alone; any other target starts a full-length ramp from where the
// weight is now, so a reversal midway takes as long as a fresh fade.
struct CrossfadeRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int remaining = 0;
    float step = 0.0f;
    int length = 0;

    void setTarget (float value) noexcept
    {
        if (kv::approximatelyEqual (value, target))
            return;

        target = value;

        if (length > 0)
        {
            remaining = length;
            step = (value - current) / (float) length;
        }
        else
        {
            current = value;
            remaining = 0;
        }
    }

    float nextValue() noexcept
    {
        if (remaining <= 0)
            return target;

        if (--remaining > 0)
            current += step;
        else
            current = target;

        return current;
    }
};
