/*
 * Checks how the editor chooses, saves and shows its two skins. The fixture gives every test a
 * fresh home folder, so the settings file starts out absent and nothing carries over between
 * tests. Editors are opened one after another on the same processor, and a skin choice is expected
 * to pass from one to the next through the file alone. Switches go through the skin button or
 * straight through the test access, and fades are advanced by hand, tick by tick, so no test has
 * to wait for a timer.
 */
#include "SkinFixture.h"

namespace
{
// Reads the XML itself instead of asking the settings code, so a save is judged by what is on
// disk. The bracketed results cannot be mistaken for a stored 0 or 1, and in a failed test they
// tell a file that is missing or does not parse from one that lacks the key.
juce::String storedVintageSkinValue()
{
    const auto xml = juce::parseXML (getSettingsFile());
    if (xml == nullptr)
        return "(no file)";

    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "vintageSkin")
            return value->getStringAttribute ("val");

    return "(no key)";
}

// Black means opaque black here: a transparent pixel compares unequal. An image without pixels
// gives true.
bool isAllBlack (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != juce::Colours::black)
                return false;
    return true;
}

// A component without a look-and-feel of its own reports its parent's, or the default one, so this
// tells what it is drawn with, not where that was set. The pointer cast gives null on a mismatch
// instead of throwing.
template <typename LookAndFeelType>
bool uses (juce::Component& component)
{
    return dynamic_cast<LookAndFeelType*> (&component.getLookAndFeel()) != nullptr;
}
} // namespace

TEST_F (SkinFixture, FirstUseOpensVintageAndWritesNoSettings)
{
    {
        auto editor = openEditor (processor);
        EXPECT_TRUE (EditorTestAccess::vintageSkin (*editor));
        // The button names the skin a click would bring, so it reads MODERN while Vintage shows.
        EXPECT_EQ (skinButton (*editor).getButtonText(), "MODERN");
        EXPECT_FALSE (child (*editor, "qvScope").isVisible());
        EXPECT_FALSE (child (*editor, "modernBypass").isVisible());
    }

    // The editor is already gone here, so a write made while it closes would be noticed too.
    EXPECT_EQ (getSettingsFile(), user.home.getChildFile (".config/Quorvel/Kestrine Vesk.settings"));
    EXPECT_FALSE (getSettingsFile().exists());
    EXPECT_FALSE (user.home.getChildFile ("Quorvel").exists()) << "JUCE's own Linux place is not used";
}

TEST_F (SkinFixture, EverySwitchIsSavedAndTheNextEditorOpensInIt)
{
    // An unrelated key is stored first, to see at the end that a save keeps what else the file
    // holds.
    writeSettingsFile (R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="other" val="kept"/></PROPERTIES>)");

    {
        auto editor = openEditor (processor);
        clickSkinButton (*editor);
        EXPECT_FALSE (EditorTestAccess::vintageSkin (*editor));
        EXPECT_EQ (skinButton (*editor).getButtonText(), "VINTAGE");
        // Read while the editor is still open: the click itself must save, not the closing of the
        // window.
        EXPECT_EQ (storedVintageSkinValue(), "0");
    }

    {
        auto editor = openEditor (processor);
        EXPECT_FALSE (EditorTestAccess::vintageSkin (*editor));
        clickSkinButton (*editor);
        EXPECT_EQ (storedVintageSkinValue(), "1");
    }

    auto editor = openEditor (processor);
    EXPECT_TRUE (EditorTestAccess::vintageSkin (*editor));

    juce::PropertiesFile settings (getSettingsFile(), makeSettingsOptions());
    EXPECT_EQ (settings.getValue ("other"), "kept") << "other keys survive a save";
}

TEST_F (SkinFixture, OpensInTheStoredSkinAndInVintageWhenNothingUsableIsStored)
{
    struct Case
    {
        const char* fileText;
        bool expectVintage;
    };

    // Two rows store 0 under a different name. Since 0 under the right name means Modern, getting
    // Vintage shows that the key must match exactly, capitals included.
    const Case cases[] {
        { R"(<PROPERTIES><VALUE name="vintageSkin" val="0"/></PROPERTIES>)", false },
        { R"(<PROPERTIES><VALUE name="vintageSkin" val="1"/></PROPERTIES>)", true },
        { R"(<PROPERTIES><VALUE name="somethingElse" val="0"/></PROPERTIES>)", true },
        { R"(<PROPERTIES><VALUE name="VintageSkin" val="0"/></PROPERTIES>)", true },
        { "not a settings file at all", true },
        { "", true },
    };

    for (const auto& c : cases)
    {
        writeSettingsFile (c.fileText);
        auto editor = openEditor (processor);
        EXPECT_EQ (EditorTestAccess::vintageSkin (*editor), c.expectVintage) << c.fileText;
    }
}

TEST_F (SkinFixture, ASaveThatFailsStillSwitchesThisEditor)
{
    getSettingsFile().createDirectory(); // nothing can be written where the file belongs

    {
        auto editor = openEditor (processor);
        clickSkinButton (*editor);
        EXPECT_FALSE (EditorTestAccess::vintageSkin (*editor));
        EXPECT_TRUE (child (*editor, "qvScope").isVisible());
    }

    // With no stored value to read, the next editor falls back to Vintage; the switch lived only
    // in the editor that made it.
    auto editor = openEditor (processor);
    EXPECT_TRUE (EditorTestAccess::vintageSkin (*editor));
}

TEST_F (SkinFixture, EachSkinDressesTheControlsItsOwnWay)
{
    // What one skin must give. The colours are ARGB, and the kerning is a share of the font
    // height: 0.06 at height 18 adds about 1.08 units per character.
    struct Look
    {
        bool vintage;
        const char* buttonText;
        juce::uint32 valueTextColour, captionColour;
        float captionHeight, captionKerning;
    };

    const Look looks[] {
        { true, "MODERN", 0xffe1d2b5, 0xffe1d2b5, 18.0f, 0.06f },
        { false, "VINTAGE", 0xfff8f2ed, 0xffe6e0da, 16.5f, 0.025f },
    };

    auto editor = openEditor (processor);
    for (const auto& look : looks)
    {
        // One editor is restyled for both rows, so anything left over from Vintage would show up
        // in the Modern pass.
        EditorTestAccess::setVintageSkin (*editor, look.vintage);
        SCOPED_TRACE (look.vintage ? "Vintage" : "Modern");

        EXPECT_EQ (skinButton (*editor).getButtonText(), look.buttonText);
        EXPECT_EQ (uses<VintageLookAndFeel> (skinButton (*editor)), look.vintage);
        EXPECT_EQ (uses<ModernLookAndFeel> (skinButton (*editor)), ! look.vintage);
        EXPECT_EQ (child (*editor, "qvScope").isVisible(), ! look.vintage);
        EXPECT_EQ (child (*editor, "modernBypass").isVisible(), ! look.vintage);
        EXPECT_EQ (child (*editor, "vintageBypass").isVisible(), look.vintage);
        // Both bypass buttons keep their own look-and-feel whichever skin is on; a switch changes
        // which of them is visible.
        EXPECT_TRUE (uses<VintageLookAndFeel> (child (*editor, "vintageBypass")));
        EXPECT_TRUE (uses<ModernLookAndFeel> (child (*editor, "modernBypass")));

        for (auto* selector : { &EditorTestAccess::characterSelector (*editor), &EditorTestAccess::oversamplingSelector (*editor) })
        {
            EXPECT_TRUE (selector->isVisible());
            EXPECT_EQ (selector->vintage, look.vintage);
        }

        const std::pair<KnobGroup*, const char*> knobs[] {
            { &EditorTestAccess::inputKnob (*editor), "INPUT" },
            { &EditorTestAccess::hysteresisKnob (*editor), "HYSTERESIS" },
            { &EditorTestAccess::outputKnob (*editor), "OUTPUT" },
        };

        for (auto [knob, caption] : knobs)
        {
            SCOPED_TRACE (caption);
            auto& slider = knob->slider;
            EXPECT_EQ (uses<VintageLookAndFeel> (slider), look.vintage);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (slider.isTextBoxEditable());
            EXPECT_EQ (slider.getTextBoxWidth(), 88);
            EXPECT_EQ (slider.getTextBoxHeight(), 21);
            EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), juce::Colour (look.valueTextColour));
            EXPECT_EQ (slider.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0x00000000));

            auto& label = knob->label;
            EXPECT_TRUE (label.isVisible());
            EXPECT_EQ (label.getText(), caption);
            EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (look.captionColour));
            const auto font = label.getFont();
            // Compares typeface pointers, so the caption must use the shared semi-bold face
            // itself, not another face of the same name.
            EXPECT_EQ (font.getTypefacePtr(), getUiTypefaces().semiBold);
            EXPECT_FLOAT_EQ (font.getHeight(), look.captionHeight);
            EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), look.captionKerning);
        }
    }
}

TEST_F (SkinFixture, ASwitchFadesInFromBlackOverTenTicksThenStopsItsTimer)
{
    auto editor = openEditor (processor);
    EXPECT_EQ (EditorTestAccess::fadeAlpha (*editor), 1.0f) << "a new window fades in too";
    // Runs out the opening fade, so that the alpha of 1 checked next can only come from the click.
    finishFade (*editor);

    clickSkinButton (*editor);
    EXPECT_EQ (EditorTestAccess::fadeAlpha (*editor), 1.0f);
    EXPECT_TRUE (EditorTestAccess::isFadeRunning (*editor));
    EXPECT_EQ (EditorTestAccess::fadeInterval (*editor), 16);
    EXPECT_TRUE (isAllBlack (snapshotContent (*editor)));

    // After tick n the alpha should be 1 - 0.1 n, so 0.7 after the third. Repeated float steps can
    // be off by a rounding error, hence the tolerance.
    for (int tick = 1; tick <= 10; ++tick)
    {
        EditorTestAccess::tickFade (*editor);
        EXPECT_NEAR (EditorTestAccess::fadeAlpha (*editor), 1.0f - 0.1f * (float) tick, 1e-6f) << "tick " << tick;
    }
    EXPECT_EQ (EditorTestAccess::fadeAlpha (*editor), 0.0f);
    // Reaching zero does not stop the timer yet; the eleventh tick does.
    EXPECT_TRUE (EditorTestAccess::isFadeRunning (*editor));
    EXPECT_FALSE (isAllBlack (snapshotContent (*editor)));

    EditorTestAccess::tickFade (*editor);
    EXPECT_FALSE (EditorTestAccess::isFadeRunning (*editor));

    // A second switch during a fade starts it again from black.
    clickSkinButton (*editor);
    EditorTestAccess::tickFade (*editor);
    clickSkinButton (*editor);
    EXPECT_EQ (EditorTestAccess::fadeAlpha (*editor), 1.0f);
    // Three clicks in all: to Modern, back to Vintage, then to Modern again, so the stored value
    // ends at 0.
    EXPECT_EQ (storedVintageSkinValue(), "0");
}
