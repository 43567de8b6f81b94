#pragma once

#include <atomic>
#include <cstdint>

struct ScopePair
{
    float h = 0.0f;
    float b = 0.0f;
};

// Single-producer, single-consumer ring of (H, B) pairs from the audio thread to the scope.
// The counters only ever grow and are each written by one side, as whole values, so no lock
// and no read-modify-write is needed; one slot always stays free.
struct alignas (64) ScopeRing
{
    static constexpr int capacity = 2048;
    static constexpr std::uint64_t slotMask = capacity - 1;

    alignas (64) std::atomic<std::uint64_t> writeCount { 0 };
    alignas (64) std::atomic<std::uint64_t> readCount { 0 };
    alignas (64) std::atomic<std::uint64_t> restartMark { 0 };
    ScopePair pairs[capacity] {};

    // Producer: stores a pair unless capacity - 1 pairs are still unread (then drops it).
    bool push (float h, float b) noexcept;

    // Consumer: takes the oldest unread pair written since the last restart mark.
    bool pop (ScopePair& pair) noexcept;

    // Makes the reader skip every pair written so far. Call only while no push can run.
    void markRestart() noexcept;
};
