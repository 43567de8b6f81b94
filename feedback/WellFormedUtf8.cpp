/*
 * Runs JUCE's structural check first, then decodes character by character to refuse what that
 * check lets through.
 */
#include "feedback/WellFormedUtf8.h"

#include <limits>

bool isHighSurrogate (juce::uint32 unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool isLowSurrogate (juce::uint32 unit)  { return unit >= 0xdc00 && unit <= 0xdfff; }

bool isUnicodeScalarValue (juce::uint32 c)
{
    return c <= 0x10ffff && ! isHighSurrogate (c) && ! isLowSurrogate (c);
}

juce::uint32 readUtf8Character (const juce::uint8*& p)
{
    const juce::uint32 lead = *p++;

    if (lead < 0x80)
        return lead;

    // For 0xC3 0xA9, one extra byte follows: c starts as 0xC3 & 0x1f = 3, and (3 << 6) | 0x29
    // gives 0xE9.
    const int numExtra = lead >= 0xf0 ? 3 : (lead >= 0xe0 ? 2 : 1);
    constexpr juce::uint32 shortestFormFrom[] = { 0x80, 0x800, 0x10000 };
    constexpr juce::uint32 overlong = std::numeric_limits<juce::uint32>::max();
    auto c = lead & (0x3fu >> numExtra);

    for (int i = 0; i < numExtra; ++i)
        c = (c << 6) | (*p++ & 0x3fu);

    // 0xC0 0x80 decodes to 0, below the two-byte minimum of 0x80, so it comes back as overlong,
    // which lies above 0x10ffff.
    return c >= shortestFormFrom[numExtra - 1] ? c : overlong;
}

bool isWellFormedUtf8 (const char* bytes, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return false;

    for (auto* p = reinterpret_cast<const juce::uint8*> (bytes), *end = p + size; p < end && *p != 0;)
        if (! isUnicodeScalarValue (readUtf8Character (p)))
            return false;

    return true;
}
