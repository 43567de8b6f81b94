#pragma once

// The few JUCE 8 names our code uses that JUCE 7 lacks, under one namespace so the code reads
// the same on both. With JUCE 8 every name here is JUCE's own; with JUCE 7 it is a small
// stand-in that behaves as JUCE 8's does.

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

namespace kv
{

#if JUCE_MAJOR_VERSION >= 8

using juce::FontOptions;
using juce::TimedCallback;
using juce::approximatelyEqual;

inline float getStringWidth (const juce::Font& font, const juce::String& text)
{
    return juce::GlyphArrangement::getStringWidth (font, text);
}

#else

// Calls a function on the message thread at an interval; stops when destroyed.
class TimedCallback final : private juce::Timer
{
public:
    TimedCallback() = default;
    explicit TimedCallback (std::function<void()> callbackIn) : callback (std::move (callbackIn)) {}
    ~TimedCallback() noexcept override { stopTimer(); }

    using juce::Timer::getTimerInterval;
    using juce::Timer::isTimerRunning;
    using juce::Timer::startTimer;
    using juce::Timer::startTimerHz;
    using juce::Timer::stopTimer;

    std::function<void()> callback;

private:
    void timerCallback() override
    {
        if (callback != nullptr)
            callback();
    }
};

// The options a font is made from; turns into a juce::Font wherever one is expected.
class FontOptions
{
public:
    explicit FontOptions (float height, int styleFlags = juce::Font::plain) : font (height, styleFlags) {}
    explicit FontOptions (const juce::Typeface::Ptr& typeface) : font (typeface) {}

    [[nodiscard]] FontOptions withHeight (float height) const { return FontOptions (font.withHeight (height)); }
    [[nodiscard]] FontOptions withKerningFactor (float kerning) const { return FontOptions (font.withExtraKerningFactor (kerning)); }

    float getHeight() const noexcept { return font.getHeight(); }
    float getKerningFactor() const noexcept { return font.getExtraKerningFactor(); }

    operator juce::Font() const { return font; }

private:
    explicit FontOptions (const juce::Font& f) : font (f) {}

    juce::Font font;
};

// JUCE 7's own version scales its tolerance by max (a, b), so two equal negative values
// never compare equal.
template <typename Type>
constexpr bool approximatelyEqual (Type a, Type b)
{
    if constexpr (std::is_floating_point_v<Type>)
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto diff = std::abs (a - b);
        return diff <= std::numeric_limits<Type>::min()
            || diff <= std::numeric_limits<Type>::epsilon() * std::max (std::abs (a), std::abs (b));
    }
    else
    {
        return a == b;
    }
}

inline float getStringWidth (const juce::Font& font, const juce::String& text)
{
    return font.getStringWidthFloat (text);
}

#endif

} // namespace kv
