#include "SkinFixture.h"

#include "PictureComparison.h"

#include "BinaryData.h"
#include "feedback/FeedbackFiles.h"

namespace
{
int brightness (juce::Colour c)
{
    return c.getRed() + c.getGreen() + c.getBlue();
}

bool isAccentLike (juce::Colour c)
{
    return c.getRed() > c.getBlue() + 60;
}

bool isLightGrey (juce::Colour c)
{
    return brightness (c) > 600 && std::abs (c.getRed() - c.getBlue()) < 20;
}

juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b, juce::RectangleList<int> allowed, int& outside)
{
    juce::Rectangle<int> changed;
    outside = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                changed = changed.getUnion ({ x, y, 1, 1 });
                outside += allowed.containsPoint ({ x, y }) ? 0 : 1;
            }
    return changed;
}

constexpr juce::int64 weekMs = 7 * 24 * 3600 * 1000LL;

int imageWidth (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size).getWidth();
}
} // namespace

TEST_F (SkinFixture, ModernBackgroundHasItsGradientsHeaderRuleAndTwoColourTitle)
{
    auto editor = openEditorInSkin (processor, false);
    const auto image = snapshotContent (*editor);

    // Above the header only the vertical gradient: the same colour across a row.
    EXPECT_EQ (image.getPixelAt (5, 40), image.getPixelAt (595, 40));
    EXPECT_NEAR (image.getPixelAt (5, 40).getRed(), 0x18 - (0x18 - 0x12) * 40 / 600, 1);

    // The rule: row 56 from x 20 to 579 is lighter than the rows around it.
    for (int x : { 20, 100, 300, 579 })
    {
        EXPECT_GT (brightness (image.getPixelAt (x, 56)), brightness (image.getPixelAt (x, 55)) + 60) << "x " << x;
        EXPECT_GT (brightness (image.getPixelAt (x, 56)), brightness (image.getPixelAt (x, 57)) + 60) << "x " << x;
    }
    for (int x : { 19, 580 })
        EXPECT_NEAR (brightness (image.getPixelAt (x, 56)), brightness (image.getPixelAt (x, 55)), 3) << "x " << x;

    // Below it the radial gradient: darker toward the corners than at the centre.
    EXPECT_GT (brightness (image.getPixelAt (300, 300)), brightness (image.getPixelAt (2, 598)));

    // The title's first letters are light, the rest in the accent colour.
    int lastLight = -1, firstAccent = 600, accentPixels = 0;
    for (int y = 26; y < 49; ++y)
        for (int x = 48; x < 224; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (isLightGrey (c))
                lastLight = juce::jmax (lastLight, x);
            if (isAccentLike (c) && brightness (c) > 300)
            {
                firstAccent = juce::jmin (firstAccent, x);
                ++accentPixels;
            }
        }
    EXPECT_GT (lastLight, 48);
    EXPECT_GT (accentPixels, 20);
    EXPECT_LT (lastLight, firstAccent + 1);
}

TEST_F (SkinFixture, VintageBypassChangesOnlyThePatchAndTheSwitch)
{
    auto editor = openEditorInSkin (processor, true);
    const auto before = snapshotContent (*editor);

    setPlainValue (processor, ParamIDs::bypass, 1.0f);
    ASSERT_TRUE (dynamic_cast<juce::Button&> (child (*editor, "vintageBypass")).getToggleState());
    const auto after = snapshotContent (*editor);

    // The patch is drawn inside (524.4, 79.4, 57.4, 133.0); a pixel of antialiasing around it.
    juce::RectangleList<int> allowed;
    allowed.add (juce::Rectangle<float> (524.4f, 79.4f, 57.4f, 133.0f).getSmallestIntegerContainer().expanded (1));
    allowed.add (juce::Rectangle<int> (526, 92, 52, 140).expanded (1));

    int outside = 0;
    const auto changed = changedArea (before, after, allowed, outside);
    EXPECT_EQ (outside, 0);
    EXPECT_FALSE (changed.isEmpty());

    // The lamp itself lies above the switch.
    EXPECT_LT (changed.getY(), 92);
}

TEST_F (SkinFixture, VintageImagesFollowThePhysicalPixelScale)
{
    struct Case
    {
        float snapshotScale;
        bool doubleResolution;
    };

    const auto faceplate1x = imageWidth (BinaryData::faceplate_vintage_v2_png, BinaryData::faceplate_vintage_v2_pngSize);
    const auto faceplate2x = imageWidth (BinaryData::faceplate_vintage_v2_2x_png, BinaryData::faceplate_vintage_v2_2x_pngSize);
    const auto patch1x = imageWidth (BinaryData::bypass_patch_active_png, BinaryData::bypass_patch_active_pngSize);
    const auto patch2x = imageWidth (BinaryData::bypass_patch_active_2x_png, BinaryData::bypass_patch_active_2x_pngSize);

    auto editor = openEditorInSkin (processor, true);
    for (auto c : { Case { 1.0f, false }, Case { 2.0f, false }, Case { 2.5f, true }, Case { 1.0f, false } })
    {
        const auto image = snapshotContent (*editor, c.snapshotScale);
        EXPECT_EQ (EditorTestAccess::faceplate (*editor).getWidth(), c.doubleResolution ? faceplate2x : faceplate1x) << c.snapshotScale;
        EXPECT_EQ (EditorTestAccess::bypassPatch (*editor, 0).getWidth(), c.doubleResolution ? patch2x : patch1x) << c.snapshotScale;
        EXPECT_EQ (EditorTestAccess::bypassPatch (*editor, 1).getWidth(), c.doubleResolution ? patch2x : patch1x) << c.snapshotScale;
    }

    // Both resolutions cover the same places: the lamp area looks alike at 1x and 2.5x.
    const auto small = snapshotContent (*editor, 1.0f);
    const auto large = snapshotContent (*editor, 2.5f).rescaled (600, 600, juce::Graphics::highResamplingQuality);
    for (auto point : { juce::Point<int> (552, 106), juce::Point<int> (300, 400), juce::Point<int> (20, 20) })
        EXPECT_NEAR (brightness (small.getPixelAt (point.x, point.y)), brightness (large.getPixelAt (point.x, point.y)), 40)
            << point.toString();
}

TEST_F (SkinFixture, OverlaysAreTheFadeOrElseTheVintageLightingUnlessACardIsShown)
{
    struct Case
    {
        const char* name;
        bool vintage;
        bool card;
        int fadeTicks;
        bool expectLighting;
        int expectFadeAlphaByte;
    };

    const Case cases[] {
        { "Vintage", true, false, 11, true, 0 },
        { "Modern", false, false, 11, false, 0 },
        { "Vintage with the card", true, true, 11, false, 0 },
        { "Vintage halfway through the fade", true, false, 5, false, 128 },
        { "Vintage at the fade's start", true, false, 0, false, 255 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FreshUserFolder otherUser;
        saveVintageSkinSetting (c.vintage);
        if (c.card)
        {
            // An installation older than a week: the editor asks for feedback at once.
            const FeedbackState weekOld { juce::Uuid().toDashedString(), juce::Time::currentTimeMillis() - weekMs - 1000, false };
            ASSERT_TRUE (saveState (defaultFeedbackFolder(), weekOld));
        }

        auto editor = openEditor (processor);
        ASSERT_EQ (EditorTestAccess::content (*editor).findChildWithID ("betaFeedback") != nullptr, c.card);
        for (int tick = 0; tick < c.fadeTicks; ++tick)
            EditorTestAccess::tickFade (*editor);

        juce::Image overlay (juce::Image::ARGB, 600, 600, true);
        {
            juce::Graphics g (overlay);
            EditorTestAccess::paintOverlays (*editor, g);
        }

        const auto corner = overlay.getPixelAt (2, 598);
        const auto middle = overlay.getPixelAt (300, 100);
        if (c.expectLighting)
        {
            EXPECT_GT (corner.getAlpha(), 0x40) << "shadow at the lower corners";
            EXPECT_LT (brightness (corner), 10);
            EXPECT_GT (middle.getAlpha(), 0) << "warm light from above";
            EXPECT_LE (middle.getAlpha(), 0x29);
            EXPECT_GT (middle.getRed(), middle.getBlue());
        }
        else
        {
            EXPECT_NEAR (corner.getAlpha(), c.expectFadeAlphaByte, 1);
            EXPECT_NEAR (middle.getAlpha(), c.expectFadeAlphaByte, 1);
            EXPECT_EQ (brightness (corner), 0);
        }
    }
}

// The background and the Vintage lighting are kept as images of the window's pixels; copied, they
// must look as they do drawn straight into the window, at any size and display scale. The
// background's copy is exact; the lighting's three gradients, blended into one layer first, may
// round a level or two differently, within what the README's pictures are held to everywhere.
TEST_F (SkinFixture, CachedLayersLookAsIfDrawnEveryTime)
{
    struct Case
    {
        bool vintage;
        bool bypassed;
        int width;
        float scale;
    };

    for (auto c : { Case { true, false, 450, 1.0f }, Case { true, false, 600, 1.0f }, Case { true, false, 1200, 1.0f },
                    Case { true, false, 600, 2.5f }, Case { true, true, 600, 1.0f }, Case { false, false, 450, 1.0f },
                    Case { false, false, 600, 1.0f }, Case { false, false, 1200, 1.0f }, Case { false, false, 600, 2.5f } })
    {
        SCOPED_TRACE ((c.vintage ? "Vintage " : "Modern ") + juce::String (c.width) + " at " + juce::String (c.scale)
                      + (c.bypassed ? ", bypassed" : ""));
        setPlainValue (processor, ParamIDs::bypass, c.bypassed ? 1.0f : 0.0f);
        processor.setEditorWidth (c.width);
        auto editor = openEditorInSkin (processor, c.vintage);

        snapshotWindow (*editor, c.scale);
        const auto copied = snapshotWindow (*editor, c.scale);
        EditorTestAccess::setLayerCaching (*editor, false);
        const auto drawn = snapshotWindow (*editor, c.scale);

        const auto difference = comparePictures (drawn, copied);
        EXPECT_TRUE (difference.matches()) << difference.describe();
    }
}

// A layer kept from an earlier paint must not outlive what it shows: one open editor, changed one
// thing at a time as the user and the host change it, looks after each change like an editor
// opened fresh in that state. Each change comes after a paint of the state before, so a key that
// misses it would copy the old picture.
TEST_F (SkinFixture, AnOpenEditorLooksAfterEachChangeLikeOneOpenedFresh)
{
    struct State
    {
        const char* change;
        bool vintage;
        bool bypassed;
        int width;
        float scale;
    };

    const State states[] {
        { "opened", true, false, 600, 1.0f },
        { "bypassed", true, true, 600, 1.0f },
        { "Modern skin", false, true, 600, 1.0f },
        { "bypass off", false, false, 600, 1.0f },
        { "Vintage skin", true, false, 600, 1.0f },
        { "larger", true, false, 900, 1.0f },
        { "display scale 2.5", true, false, 900, 2.5f },
        { "bypassed", true, true, 900, 2.5f },
        { "smaller", true, true, 450, 2.5f },
        { "Modern skin", false, true, 450, 2.5f },
        { "display scale 1", false, true, 450, 1.0f },
    };

    saveVintageSkinSetting (states[0].vintage);
    processor.setEditorWidth (states[0].width);
    auto editor = openEditor (processor);
    finishFade (*editor);

    for (const auto& state : states)
    {
        SCOPED_TRACE (state.change);
        if (state.vintage != EditorTestAccess::vintageSkin (*editor))
        {
            clickSkinButton (*editor);
            finishFade (*editor);
        }
        setPlainValue (processor, ParamIDs::bypass, state.bypassed ? 1.0f : 0.0f);
        editor->setSize (state.width, state.width);

        PluginProcessor freshProcessor;
        setPlainValue (freshProcessor, ParamIDs::bypass, state.bypassed ? 1.0f : 0.0f);
        freshProcessor.setEditorWidth (state.width);
        auto fresh = openEditorInSkin (freshProcessor, state.vintage);
        ASSERT_EQ (fresh->getWidth(), state.width);

        const auto difference = comparePictures (snapshotWindow (*fresh, state.scale), snapshotWindow (*editor, state.scale));
        EXPECT_TRUE (difference.matches()) << difference.describe();
    }
}
