#pragma once

#include <cstdint>

// Counts the heap allocations and frees that the calling thread makes while a scope is open.
// The host replaces malloc and its relatives for the whole process and exports them, so the
// code of a loaded plug-in (JUCE's wrapper included) is counted as well as the host's own.
namespace AllocationCounter
{
    struct Counts
    {
        std::uint64_t allocations = 0;
        std::uint64_t frees = 0;
    };

    // True when the replacements are the ones the dynamic linker hands to every loaded module;
    // without that, a plug-in's allocations would go uncounted.
    bool seesLoadedModules();

    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

        Counts counts() const;

    private:
        Counts start;
        bool wasCounting;
    };
}
