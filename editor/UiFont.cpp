/*
 * Builds two typefaces from font data compiled into the binary and makes the editor's fonts from
 * them. getUiFont takes a face from the shared pair and hands it to makeFontOn, which falls back
 * to a plain or bold default font when the face is null.
 */
#include "editor/UiFont.h"

#include "BinaryData.h"
#include "processor/JuceCompat.h"

namespace
{
juce::Typeface::Ptr createEmbeddedTypeface (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
} // namespace

const UiTypefaces& getUiTypefaces()
{
    // Members are created in declared order (Medium first) and released in reverse.
    static const UiTypefaces typefaces {
        createEmbeddedTypeface (BinaryData::FigtreeMedium_ttf, BinaryData::FigtreeMedium_ttfSize),
        createEmbeddedTypeface (BinaryData::FigtreeSemiBold_ttf, BinaryData::FigtreeSemiBold_ttfSize)
    };
    return typefaces;
}

juce::Font getUiFont (float height, bool bold)
{
    const auto& typefaces = getUiTypefaces();
    // The bold flag matters only in the fallback, as each embedded face carries its own weight.
    return makeFontOn (bold ? typefaces.semiBold : typefaces.medium, height, bold);
}

juce::Font makeFontOn (const juce::Typeface::Ptr& typeface, float height, bool bold)
{
    if (typeface == nullptr)
        return juce::Font (kv::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));

    return juce::Font (kv::FontOptions (typeface).withHeight (height));
}
