/*
 * Resets the half-band stages and clears both buffers, leaving the rates alone.
 */
#include "engine/Oversampler.h"

void Oversampler::reset() noexcept
{
    for (auto& stage : upStages)
        stage.reset();
    for (auto& stage : downStages)
        stage.reset();
    buffer4x.clear();
    buffer2x.clear();
}
