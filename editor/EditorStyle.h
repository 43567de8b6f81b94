#pragma once

#include <juce_graphics/juce_graphics.h>

// Every editor rectangle lives in a square design space of this side; only the editor's
// resized() knows the window size.
inline constexpr int designSize = 600;

inline constexpr juce::uint32 accentColour = 0xffc7734b;
inline constexpr juce::uint32 ivoryColour = 0xfffcfdef;
inline constexpr juce::uint32 creamColour = 0xffe1d2b5;
inline constexpr juce::uint32 brightTextColour = 0xfff8f2ed;
inline constexpr juce::uint32 dimTextColour = 0xffaba6a0;
inline constexpr juce::uint32 outlineColour = 0xff3b3835;
