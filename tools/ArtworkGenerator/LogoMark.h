#pragma once

#include <juce_core/juce_core.h>

// The maker's mark as SVG text: one black path in the view box 0 0 182 100, with strokes heavy
// enough to stay legible when the mark is drawn 13 pixels high.
juce::String makeLogoMarkSvg();
