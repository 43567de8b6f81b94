/*
 * Replaces the C allocation functions of a glibc process with versions that update thread-local
 * counters and pass the work on to glibc's own allocator. A Scope switches counting on for its
 * thread and remembers where the counters stood; counts() subtracts that start from their present
 * values, so the counters are not reset. Without glibc the counts stay at zero.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>

#if defined(__GLIBC__)

#include <dlfcn.h>
#include <malloc.h>

// glibc's own allocator, which the replacements below forward to.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void __libc_free (void*);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
}

namespace
{
    // Plain thread-locals: an executable reaches them without any allocation or initialiser.
    thread_local bool countingThread = false;
    thread_local std::uint64_t threadAllocations = 0;
    thread_local std::uint64_t threadFrees = 0;

    inline void noteAllocation() noexcept
    {
        if (countingThread)
            ++threadAllocations;
    }

    // Freeing a null pointer releases nothing, so it is not counted.
    inline void noteFree (void* p) noexcept
    {
        if (countingThread && p != nullptr)
            ++threadFrees;
    }

    bool isPowerOfTwo (size_t n) noexcept { return n != 0 && (n & (n - 1)) == 0; }
}

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    // Counts as one allocation and no free, even when the block moves or is released, so
    // allocations minus frees is not the number of live blocks.
    void* realloc (void* p, size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t count, size_t size) noexcept
    {
        // If the product overflows, the old block stays as it was and nothing is counted;
        // otherwise realloc above does the counting.
        size_t bytes = 0;
        if (__builtin_mul_overflow (count, size, &bytes))
        {
            errno = ENOMEM;
            return nullptr;
        }
        return realloc (p, bytes);
    }

    void free (void* p) noexcept
    {
        noteFree (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        // An alignment of 24 is a multiple of 8 but no power of two, so it is refused. On failure
        // the error is returned and *result is left alone.
        if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
            return EINVAL;

        auto* p = memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}

namespace AllocationCounter
{
    bool seesLoadedModules()
    {
        return dlsym (RTLD_DEFAULT, "malloc") == reinterpret_cast<void*> (&malloc)
            && dlsym (RTLD_DEFAULT, "free") == reinterpret_cast<void*> (&free)
            && dlsym (RTLD_DEFAULT, "posix_memalign") == reinterpret_cast<void*> (&posix_memalign);
    }

    // The start is taken before counting begins. Keeping the earlier flag lets scopes nest:
    // closing an inner one leaves the outer one counting. The flag is thread-local, so a scope
    // must close on the thread that opened it.
    Scope::Scope()
        : start { threadAllocations, threadFrees },
          wasCounting (countingThread)
    {
        countingThread = true;
    }

    Scope::~Scope()
    {
        countingThread = wasCounting;
    }

    Counts Scope::counts() const
    {
        return { threadAllocations - start.allocations, threadFrees - start.frees };
    }
}

#else

// Without glibc's replaceable allocator (the Windows build) nothing is counted, and the counter
// says that it cannot see the plug-in.
namespace AllocationCounter
{
    bool seesLoadedModules() { return false; }
    Scope::Scope() : wasCounting (false) {}
    Scope::~Scope() = default;
    Counts Scope::counts() const { return {}; }
}

#endif
