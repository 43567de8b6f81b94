/*
 * Sets up the state next() walks through, keeping step and remaining in agreement.
 */
#include "engine/LinearRamp.h"

void LinearRamp::jumpTo (float value) noexcept
{
    current = target = value;
    step = 0.0f;
    remaining = 0;
}

void LinearRamp::rampTo (float value) noexcept
{
    target = value;
    remaining = length;
    // Going from 0 to 1 with length 4 gives a step of 0.25.
    step = (value - current) / (float) length;
}

void LinearRamp::setLength (int newLength) noexcept
{
    length = newLength;
    if (current == target)
    {
        step = 0.0f;
        remaining = 0;
    }
    else
    {
        rampTo (target);
    }
}
