/*
 * Checks the functions that supply the editor's fonts, and the choice between normal and double
 * resolution images. The font tests follow the two shared faces from their creation, through the
 * fonts made on them, to the fallback used when there is no face. Pointers are compared where
 * sharing matters, names and styles where the right face matters.
 */
#include <gtest/gtest.h>

#include "editor/Images.h"
#include "editor/UiFont.h"

// ctest runs every test in a process of its own, so this call is the first of the process.
TEST (UiFont, FirstCallCreatesBothFacesAndLaterCallsShareThem)
{
    // The font is asked for before the faces, so this call has to create them by itself.
    const auto bold = getUiFont (10.0f, true);
    const auto& faces = getUiTypefaces();
    ASSERT_NE (faces.medium, nullptr);
    ASSERT_NE (faces.semiBold, nullptr);
    EXPECT_EQ (bold.getTypefacePtr().get(), faces.semiBold.get());

    const auto regular = getUiFont (10.0f, false);
    EXPECT_EQ (regular.getTypefacePtr().get(), faces.medium.get());
    // Equal addresses show that a later call returns the same object, not an equal copy.
    EXPECT_EQ (&getUiTypefaces(), &faces);
}

TEST (UiFont, GivesFigtreeAtTheAskedHeightWithoutExtraKerning)
{
    struct Case
    {
        float height;
        bool bold;
        const char* style;
    };
    const Case cases[] = { { 10.0f, false, "Medium" }, { 10.0f, true, "SemiBold" },
                           { 15.5f, false, "Medium" }, { 18.0f, true, "SemiBold" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + (c.bold ? " bold" : " regular"));
        const auto font = getUiFont (c.height, c.bold);
#if JUCE_WINDOWS && JUCE_MAJOR_VERSION < 8
        // JUCE 7 names a face loaded from memory on Windows by the font's legacy family name,
        // with no style; the font still draws with the embedded face it holds.
        const juce::String name = juce::String ("Figtree ") + c.style, style;
#else
        const juce::String name = "Figtree", style = c.style;
#endif
        EXPECT_EQ (font.getTypefaceName(), name);
        EXPECT_EQ (font.getTypefaceStyle(), style);
        EXPECT_EQ (font.getTypefacePtr()->getName(), name);
        EXPECT_EQ (font.getTypefacePtr()->getStyle(), style);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.getExtraKerningFactor(), 0.0f);
        EXPECT_EQ (font.getHorizontalScale(), 1.0f);
    }
}

TEST (UiFont, WithoutAFaceFallsBackToTheDefaultFaceAtTheSameHeightAndWeight)
{
    for (const auto bold : { false, true })
    {
        // Passing null takes the fallback path directly, without having to make the embedded faces
        // fail to load.
        const auto font = makeFontOn (nullptr, 14.0f, bold);
        EXPECT_EQ (font.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_EQ (font.isBold(), bold);
    }
}

TEST (ImageResolution, DoubleResolutionOnlyAboveTwoPhysicalPixelsPerUnit)
{
    struct Case
    {
        float scale;
        bool expected;
    };
    // The limit is exclusive: 2.0 still takes the normal images, 2.01 the double ones.
    const Case cases[] = { { 0.75f, false }, { 1.0f, false }, { 1.5f, false }, { 2.0f, false },
                           { 2.01f, true }, { 2.5f, true }, { 3.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        juce::Image image (juce::Image::ARGB, 8, 8, true);
        juce::Graphics g (image);
        // A context on a plain image starts at scale 1, so after this transform one unit covers
        // c.scale physical pixels.
        g.addTransform (juce::AffineTransform::scale (c.scale));
        EXPECT_EQ (useDoubleResolution (g), c.expected);
    }
}
