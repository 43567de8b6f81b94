/*
 * Checks that processBlock allocates nothing through operator new while it is driven through its
 * transitions. The replaced operators count allocations only on a thread whose flag is up, and the
 * audio callback raises that flag just around processBlock. The test thread meanwhile changes
 * parameters and waits by counting processed samples. Coverage records which transitions the
 * blocks really met, so that a zero count can't come from a run that missed them.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"

#include <cstdint>
#include <cstdlib>
#include <new>

// Every allocation of this test program goes through these; the ones made on a thread while
// it has counting switched on are counted.
namespace
{
thread_local bool countingOnThisThread = false;
std::atomic<long> countedAllocations { 0 };

void* allocate (std::size_t size)
{
    if (countingOnThisThread)
        ++countedAllocations;

    // A zero-size request must still yield a non-null pointer, and malloc (0) may return null, so
    // one byte is asked for.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++countedAllocations;

    const auto align = (std::uintptr_t) alignment;
    // Room for the alignment shift plus one pointer in front of the block, which remembers what
    // malloc returned.
    auto* raw = std::malloc (size + align + sizeof (void*));

    if (raw == nullptr)
        throw std::bad_alloc();

    // Rounds up past the pointer slot; the mask needs a power-of-two alignment. With 8-byte
    // pointers, alignment 64 and raw at 0x1010: 0x1010 + 8 + 63 = 0x1057, masked to 0x1040, and
    // raw is stored at 0x1038.
    const auto address = ((std::uintptr_t) raw + sizeof (void*) + align - 1) & ~(align - 1);
    reinterpret_cast<void**> (address)[-1] = raw;
    return reinterpret_cast<void*> (address);
}

// p is not the address malloc gave, so the aligned deletes must come here: the pointer stored just
// below p is the one to free. Null has no such slot and is skipped.
void releaseAligned (void* p) noexcept
{
    if (p != nullptr)
        std::free (reinterpret_cast<void**> (p)[-1]);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void operator delete (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { releaseAligned (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { releaseAligned (p); }

namespace
{
// Written by the audio callback and read by the test thread while it runs, hence the atomics.
struct Coverage
{
    std::atomic<long> samples { 0 };
    std::atomic<int> sizeCycles { 0 };
    std::atomic<int> blocksFading { 0 };
    std::atomic<int> blocksFadingIn { 0 };
    std::atomic<int> blocksInCharacterChange { 0 };
    std::atomic<int> characterSwitches { 0 };
    std::atomic<int> blocksInBypassRamp { 0 };
};

void waitForSamples (const Coverage& coverage, long samples)
{
    const auto until = coverage.samples.load() + samples;
    while (coverage.samples.load() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}
} // namespace

TEST (Allocation, ProcessBlockNeverAllocates)
{
    // One known allocation shows that the counter works; exchange then resets it to 0 for the real
    // measurement.
    countingOnThisThread = true;
    delete new int (1);
    countingOnThisThread = false;
    ASSERT_EQ (countedAllocations.exchange (0), 1) << "the counting operator new is not in place";

    constexpr int preparedSize = 256;
    ProcessorHarness h;
    h.set (ParamIDs::crossover, 40.0f);
    h.prepare (48000.0, preparedSize);
    Coverage coverage;
    int blockSize = 0;
    long phase = 0;
    juce::MidiBuffer midi;

    // Declared after everything its callback captures by reference, so it is destroyed before any
    // of that.
    AudioThread audio (h.p(), [&] (juce::AudioBuffer<float>& buffer) {
        // Sizes run from 1 to 256 and then start again, since 256 % 256 + 1 = 1.
        blockSize = blockSize % preparedSize + 1;
        buffer.setSize (2, preparedSize, false, false, true);
        buffer.setSize (2, blockSize, false, false, true);
        for (int i = 0; i < blockSize; ++i, ++phase)
            buffer.setSample (0, i, 0.6f * (float) std::sin (0.05 * (double) phase));
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);

        const auto modeBefore = Access::currentMode (h.p());
        countingOnThisThread = true;
        h.p().processBlock (buffer, midi);
        countingOnThisThread = false;

        coverage.samples += blockSize;
        coverage.sizeCycles += blockSize == preparedSize ? 1 : 0;
        coverage.blocksFading += Access::handshake (h.p()).load() == 1 ? 1 : 0;
        coverage.blocksFadingIn += Access::handshake (h.p()).load() == 0 && Access::outputFade (h.p()) < 1.0f ? 1 : 0;
        coverage.blocksInCharacterChange += Access::modeSwitchState (h.p()) != ModeSwitchState::Idle ? 1 : 0;
        coverage.characterSwitches += Access::currentMode (h.p()) != modeBefore ? 1 : 0;
        coverage.blocksInBypassRamp += Access::bypassRamp (h.p()).remaining > 0 ? 1 : 0;
    });

    // 256 * 257 / 2 = 32896 samples is one pass through all block sizes, so a wait this long meets
    // each of them.
    const long allSizes = preparedSize * (preparedSize + 1) / 2;
    waitForSamples (coverage, allSizes); // steady state

    h.set (ParamIDs::bypass, 1.0f);
    waitForSamples (coverage, allSizes); // in bypass
    h.set (ParamIDs::bypass, 0.0f);
    waitForSamples (coverage, 2000);

    // 3000 samples leave room for a whole change at 48 kHz: 576 to dry, 960 held and 576 back.
    for (auto mode : { 1, 2, 0 })
    {
        h.set (ParamIDs::preset, (float) mode);
        waitForSamples (coverage, 3000);
    }

    h.set (ParamIDs::preset, 1.0f); // reversed before the engines switch
    waitForSamples (coverage, 200);
    h.set (ParamIDs::preset, 0.0f);
    waitForSamples (coverage, 2000);

    h.set (ParamIDs::crossover, 90.0f);
    for (int i = 0; i < 6; ++i)
    {
        h.switchOversampling (i % 2 == 0);
        waitForSamples (coverage, 600);
    }
    waitForSamples (coverage, allSizes);
    audio.stop();

    EXPECT_EQ (countedAllocations.load(), 0);
    // Each of the three waits for allSizes contains a full pass, hence at least 3. These are lower
    // bounds because the audio thread may get through more samples than a wait asks for.
    EXPECT_GE (coverage.sizeCycles.load(), 3);
    EXPECT_GT (coverage.blocksFading.load(), 0);
    EXPECT_GT (coverage.blocksFadingIn.load(), 0);
    EXPECT_GT (coverage.blocksInCharacterChange.load(), 0);
    EXPECT_GE (coverage.characterSwitches.load(), 3);
    EXPECT_GT (coverage.blocksInBypassRamp.load(), 0);
    EXPECT_EQ (Access::oversamplingOff (h.p()), 0);
}
