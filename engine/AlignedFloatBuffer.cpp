/*
 * Allocates, zero-fills and frees the float storage, passing the same alignment to new[] and
 * delete[], as C++ requires of such a pair.
 */
#include "engine/AlignedFloatBuffer.h"

#include <new>

AlignedFloatBuffer::~AlignedFloatBuffer()
{
    if (storage != nullptr)
        ::operator delete[] (storage, std::align_val_t { alignment });
}

bool AlignedFloatBuffer::resize (int n) noexcept
{
    float* fresh = nullptr;
    if (n > 0)
    {
        fresh = static_cast<float*> (::operator new[] (sizeof (float) * (std::size_t) n,
                                                       std::align_val_t { alignment }, std::nothrow));
        if (fresh == nullptr)
            return false;
        for (int i = 0; i < n; ++i)
            fresh[i] = 0.0f;
    }

    if (storage != nullptr)
        ::operator delete[] (storage, std::align_val_t { alignment });
    // Reached only when the allocation succeeded or none was wanted; for n <= 0 the pointer
    // becomes null and the size 0.
    storage = fresh;
    numFloats = n > 0 ? n : 0;
    return true;
}

void AlignedFloatBuffer::clear() noexcept
{
    for (int i = 0; i < numFloats; ++i)
        storage[i] = 0.0f;
}
