#pragma once

#include <juce_core/juce_core.h>

// Well-formed UTF-8 holds each character in its shortest form, no UTF-16 surrogate and nothing
// above U+10FFFF. JUCE's own check (juce::CharPointer_UTF8::isValidString) lets overlong forms
// and surrogates through, and a juce::String keeps their bytes as they are, so text from outside
// is checked or decoded here.

bool isHighSurrogate (juce::uint32 unit);
bool isLowSurrogate (juce::uint32 unit);
bool isUnicodeScalarValue (juce::uint32 c);

// One character as JUCE's check delimits it, for bytes that check has accepted: the lead byte
// gives the number of continuation bytes, which the check has found in place. A sequence that
// is not well-formed gives a value that isUnicodeScalarValue refuses.
juce::uint32 readUtf8Character (const juce::uint8*& p);

// Whether the bytes up to `size` or the first zero byte, whichever comes first, are well-formed
// UTF-8. Like JUCE's check and a juce::String, it ends at a zero byte.
bool isWellFormedUtf8 (const char* bytes, size_t size);
