/*
 * A lock-free queue between one pushing and one popping thread: the release store of a count
 * publishes the slot work done before it.
 */
#include "engine/ScopeRing.h"

bool ScopeRing::push (float h, float b) noexcept
{
    const auto w = writeCount.load (std::memory_order_relaxed);
    const auto r = readCount.load (std::memory_order_acquire);
    // When full, the new pair is dropped and the queued ones stay.
    if (w - r >= capacity - 1)
        return false;

    auto& slot = pairs[w & slotMask];
    slot.h = h;
    slot.b = b;
    writeCount.store (w + 1, std::memory_order_release);
    return true;
}

bool ScopeRing::pop (ScopePair& pair) noexcept
{
    auto r = readCount.load (std::memory_order_relaxed);
    const auto mark = restartMark.load (std::memory_order_acquire);
    // Skips pairs queued before the restart; an older mark never moves the reader back.
    if (mark > r)
    {
        r = mark;
        readCount.store (r, std::memory_order_release);
    }

    if (r == writeCount.load (std::memory_order_acquire))
        return false;

    pair = pairs[r & slotMask];
    readCount.store (r + 1, std::memory_order_release);
    return true;
}

void ScopeRing::markRestart() noexcept
{
    restartMark.store (writeCount.load (std::memory_order_relaxed), std::memory_order_release);
}
