#pragma once

#include <cstddef>

// Float storage aligned to 32 bytes. A resize allocates before it frees, so a failed
// allocation leaves the old storage in place.
class AlignedFloatBuffer
{
public:
    static constexpr std::size_t alignment = 32;

    AlignedFloatBuffer() = default;
    ~AlignedFloatBuffer();
    AlignedFloatBuffer (const AlignedFloatBuffer&) = delete;
    AlignedFloatBuffer& operator= (const AlignedFloatBuffer&) = delete;

    // Zero-filled storage for n floats (none for n <= 0); false when the memory is not there.
    bool resize (int n) noexcept;
    void clear() noexcept;

    float* data() noexcept { return storage; }
    int size() const noexcept { return numFloats; }

private:
    float* storage = nullptr;
    int numFloats = 0;
};
