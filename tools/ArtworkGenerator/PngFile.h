#pragma once

#include <juce_graphics/juce_graphics.h>

enum class PngKind
{
    rgb,     // opaque truecolour
    rgba,    // truecolour with alpha
    indexed  // 256-colour palette with per-entry alpha
};

// Encodes an image as PNG. Deterministic: the same pixels and settings give the same bytes.
juce::MemoryBlock encodePng (const juce::Image& image, PngKind kind, int compressionLevel);
