#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <optional>

// A finite number written plainly ("48000", "-12.5", "1e3"); anything else, including text
// that merely starts with a number ("48k"), is not one.
inline std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (! trimmed.containsOnly ("0123456789.+-eE") || ! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;
    const auto value = trimmed.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}
