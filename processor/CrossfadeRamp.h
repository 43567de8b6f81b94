#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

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
        if (isSameTarget (value))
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

private:
    // Equal within the smallest normal float or one float epsilon of the larger magnitude;
    // non-finite values only equal themselves.
    bool isSameTarget (float value) const noexcept
    {
        if (! (std::isfinite (value) && std::isfinite (target)))
            return value == target;

        const auto diff = std::abs (value - target);
        return diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (value), std::abs (target));
    }
};
