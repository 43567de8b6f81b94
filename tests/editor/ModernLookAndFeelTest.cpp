/*
 * Checks the editor's look-and-feel classes by drawing small pictures off screen, reading single
 * pixels back, and comparing the layouts they report with fixed numbers. Small factories return
 * functions that draw a knob, a pill or the bypass switch once they are handed a look-and-feel, so
 * one table can pair a drawing with a pixel, a colour and a tolerance. The later tests cover the
 * skin button, the value box, the switch rows, the colour table and the combo box. A test that
 * needs a look-and-feel creates it before the components that use it, so it outlives them.
 */
#include "LookAndFeelFixture.h"

#include "editor/EditorStyle.h"
#include "editor/UiFont.h"

namespace
{
// Full green differs from the near-black track by 252 in the green channel, so a pixel on the arc
// cannot pass for the empty track.
constexpr juce::uint32 arcGreen = 0xff00ff00;
constexpr juce::uint32 track = 0xff040302;

// The knob's centre in a 162 x 157 slider is (81, 74.5); the value arc runs at radius 44.5.
constexpr juce::Point<int> threeOClock { 125, 74 };
// 81 - 44.5 = 36.5, which falls in pixel column 36; 3 o'clock is 81 + 44.5 = 125.5, column 125.
constexpr juce::Point<int> nineOClock { 36, 74 };
constexpr juce::Point<int> topOfArc { 80, 29 };
// 28 pixels above the centre, well inside the arc's radius of 44.5, so the pointer alone can
// brighten it.
constexpr juce::Point<int> pointerAtTop { 80, 46 };

struct PixelCase
{
    const char* what;
    // Drawing is put off until the test passes its look-and-feel in, so the table can be built
    // before one exists.
    std::function<juce::Image (ModernLookAndFeel&)> render;
    juce::Point<int> pixel;
    juce::uint32 expected;
    int tolerance;
};

std::function<juce::Image (ModernLookAndFeel&)> knobAt (TestKnob::Kind kind, double value, bool enabled = true)
{
    // Captures by value, because the returned function runs after this one's parameters are gone.
    return [=] (ModernLookAndFeel& lf)
    {
        TestKnob knob (kind, lf, arcGreen);
        knob.slider.setEnabled (enabled);
        return knob.snapshotAt (value);
    };
}

std::function<juce::Image (ModernLookAndFeel&)> pillAt (float position)
{
    return [=] (ModernLookAndFeel&)
    {
        // The pill starts at (10, 10), so its left thumb is centred at 10 + 2.5 + 4.5 = 17 and its
        // right one at 52 - 7 = 45. The cases read one pixel up and left of those centres.
        return paintWith (62, 34, [&] (juce::Graphics& g)
                          { drawPillSwitch (g, { 10.0f, 10.0f, 42.0f, 14.0f }, position, juce::Colour (ivoryColour), false); });
    };
}

std::function<juce::Image (ModernLookAndFeel&)> bypassSwitch (bool bypassed)
{
    return [=] (ModernLookAndFeel& lf) { return snapshotToggle (lf, bypassed); };
}
} // namespace

// The gain knob fills from the top: +20 dB lights the right side, -40 dB the left side, and 0 dB
// nothing. The percent knob fills from its lower left end, so 100 % lights all three arc points.
TEST (ModernLookAndFeel, DrawsKnobsSwitchesAndLampWhereTheyBelong)
{
    // Pill thumbs are 9 across, 2.5 inside the track; the bypass pill stands upright about
    // (26, 83) with its 11-wide thumb towards "ON" (centre y 73) or "BYPASS" (centre y 93).
    const PixelCase cases[] = {
        { "+20 dB: arc at 3 o'clock", knobAt (TestKnob::gain, 20.0), threeOClock, arcGreen, 20 },
        { "+20 dB: only track at 9 o'clock", knobAt (TestKnob::gain, 20.0), nineOClock, track, 8 },
        { "0 dB: no arc at 3 o'clock", knobAt (TestKnob::gain, 0.0), threeOClock, track, 8 },
        { "0 dB: no arc at the top", knobAt (TestKnob::gain, 0.0), topOfArc, track, 8 },
        { "0 dB: pointer straight up", knobAt (TestKnob::gain, 0.0), pointerAtTop, brightTextColour, 20 },
        { "-40 dB: no arc at 3 o'clock", knobAt (TestKnob::gain, -40.0), threeOClock, track, 8 },
        { "-40 dB: arc at 9 o'clock", knobAt (TestKnob::gain, -40.0), nineOClock, arcGreen, 20 },
        { "-40 dB: pointer not up", knobAt (TestKnob::gain, -40.0), pointerAtTop, 0xff1b1917, 24 },
        { "0 %: no arc at 9 o'clock", knobAt (TestKnob::percent, 0.0), nineOClock, track, 8 },
        { "100 %: arc at 9 o'clock", knobAt (TestKnob::percent, 100.0), nineOClock, arcGreen, 20 },
        { "100 %: arc at the top", knobAt (TestKnob::percent, 100.0), topOfArc, arcGreen, 20 },
        { "100 %: arc at 3 o'clock", knobAt (TestKnob::percent, 100.0), threeOClock, arcGreen, 20 },
        // A 0x73 line over a 0x38 glow over the track.
        { "disabled +20 dB: faded arc", knobAt (TestKnob::gain, 20.0, false), threeOClock, 0xff029301, 12 },
        { "pill at 0: thumb left", pillAt (0.0f), { 16, 16 }, ivoryColour, 10 },
        { "pill at 0: right end empty", pillAt (0.0f), { 44, 16 }, track, 8 },
        { "pill at 1: thumb right", pillAt (1.0f), { 44, 16 }, ivoryColour, 10 },
        { "pill at 1: left end empty", pillAt (1.0f), { 16, 16 }, track, 8 },
        { "running: lamp lit", bypassSwitch (false), { 25, 13 }, accentColour, 6 },
        { "running: thumb towards ON", bypassSwitch (false), { 25, 72 }, ivoryColour, 10 },
        { "running: BYPASS end empty", bypassSwitch (false), { 25, 92 }, track, 8 },
        { "bypassed: lamp dark", bypassSwitch (true), { 25, 13 }, 0xff141210, 6 },
        { "bypassed: thumb towards BYPASS", bypassSwitch (true), { 25, 92 }, 0xff9d9892, 10 },
        { "bypassed: ON end empty", bypassSwitch (true), { 25, 72 }, track, 8 },
    };

    ModernLookAndFeel lf;
    for (const auto& c : cases)
    {
        // Each case draws a fresh component, so no value or enabled state carries over from the
        // case before.
        const auto pixel = c.render (lf).getPixelAt (c.pixel.x, c.pixel.y);
        EXPECT_LE (colourDistance (pixel, juce::Colour (c.expected)), c.tolerance)
            << c.what << ": got " << pixel.toDisplayString (true) << ", expected " << juce::Colour (c.expected).toDisplayString (true);
    }
}

TEST (ModernLookAndFeel, BypassLampGlowsOnlyWhileRunning)
{
    ModernLookAndFeel lf;
    // Just outside the lamp ring, inside the glow.
    EXPECT_GT (bypassSwitch (false) (lf).getPixelAt (26, 1).getAlpha(), 0);
    // Compares alpha and not colour: nothing is painted behind the lamp, so without the glow this
    // pixel stays fully transparent.
    EXPECT_EQ (bypassSwitch (true) (lf).getPixelAt (26, 1).getAlpha(), 0);
}

TEST (ModernLookAndFeel, SkinButtonShowsModernAndBrightensVintageOnHover)
{
    ModernLookAndFeel lf;
    const auto pictures = snapshotSkinButton (lf);
    const auto& [layout, atRest, hovered] = pictures;
    // The thumb is centred 2.5 + 4.5 = 7 in from the switch's top and right edges, which is where
    // it rests while Modern is chosen.
    const auto thumbCentre = layout.switchArea.getTopRight().translated (-7.0f, 7.0f).toInt();
    const auto vintageText = layout.leftLabel;

    EXPECT_LE (colourDistance (atRest.getPixelAt (thumbCentre.x, thumbCentre.y), juce::Colour (ivoryColour)), 10);
    // The brightest red in the label's area stands for its text colour, since antialiased edge
    // pixels are darker than the glyphs' insides.
    EXPECT_NEAR (brightestRedIn (atRest, vintageText), 0xab, 8);
    EXPECT_NEAR (brightestRedIn (hovered, vintageText), 0xf8, 8);
    // The button's own text is not drawn over the switch.
    EXPECT_LE (colourDistance (atRest.getPixelAt ((int) layout.switchArea.getX() + 8, 15), juce::Colour (track)), 8);
}

TEST (ModernLookAndFeel, ValueBoxShowsOnlyItsTextAtRestAndItsBoxWhileEdited)
{
    ModernLookAndFeel lf;
    TestKnob knob (TestKnob::gain, lf);
    auto* box = dynamic_cast<juce::Label*> (knob.slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE ((bool) box->getProperties()["modernReadout"]);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (37, 135, 88, 21));

    knob.slider.setValue (0.0);
    const auto atRest = box->createComponentSnapshot (box->getLocalBounds());
    // Two pixels in from the left edge lies clear of the centred text, so any alpha here would
    // come from a box background.
    EXPECT_EQ (atRest.getPixelAt (2, 10).getAlpha(), 0);
    EXPECT_NEAR (brightestRedIn (atRest, { 0.0f, 0.0f, 88.0f, 21.0f }), 0xf8, 4) << "the value's text";

    // While typing, the box shows and the label's own text gives way to the text editor.
    box->showEditor();
    ASSERT_TRUE (box->isBeingEdited());
    // Calls drawLabel directly, because a snapshot of the label would also contain the text
    // editor, which is its child while editing.
    const auto editing = paintWith (88, 21, [&] (juce::Graphics& g) { lf.drawLabel (g, *box); });
    EXPECT_LE (colourDistance (editing.getPixelAt (2, 10), juce::Colour (0xff2b2926)), 4);
    // The middle of the 88-wide box, where the label's text would show if it were still drawn.
    EXPECT_LE (colourDistance (editing.getPixelAt (44, 10), juce::Colour (0xff2b2926)), 4);
    box->hideEditor (true);
}

TEST (ModernLookAndFeel, KnobAreaAndValueBoxForTheEditorsKnobs)
{
    ModernLookAndFeel modern;
    VintageLookAndFeel vintage;

    // The list's type is spelled out because the two pointers have different types and a plain
    // braced list could not deduce one.
    for (auto* lf : std::initializer_list<juce::LookAndFeel*> { &modern, &vintage })
    {
        TestKnob knob (TestKnob::gain, *lf);
        const auto layout = lf->getSliderLayout (knob.slider);
        // The knob area's centre is (81, 16 + 58.5 = 74.5), the centre the pixel positions above
        // rely on. The value box starts 2 below its end at 133 and is centred on x 81 as well.
        EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 16, 162, 117));
        EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (37, 135, 88, 21));
        ASSERT_NE (knob.slider.getChildComponent (0), nullptr);
        EXPECT_EQ (knob.slider.getChildComponent (0)->getBounds(), juce::Rectangle<int> (37, 135, 88, 21));
    }
}

TEST (ModernLookAndFeel, SwitchRowsCentreOnMeasuredTextWidths)
{
    juce::TextButton skin;
    skin.setSize (158, 30);
    // Must equal the font the skin switch measures with, or the width checks on its row fail.
    const auto font = getUiFont (10.5f, true).withExtraKerningFactor (0.06f);

    struct RowCase
    {
        const char* what;
        SwitchRowLayout layout;
        juce::String left, right;
        float width, centreY;
    };
    const RowCase rows[] = {
        { "skin switch", layoutSkinSwitch (skin), "VINTAGE", "MODERN", 158.0f, 15.0f },
        { "selector-like row", layoutSwitchRow (84.0f, 30.0f, font, "B", "C"), "B", "C", 84.0f, 30.0f },
        { "row narrower than its texts", layoutSwitchRow (20.0f, 30.0f, font, "VINTAGE", "MODERN"), "VINTAGE", "MODERN", 20.0f, 30.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto& l = row.layout;
        EXPECT_FLOAT_EQ (l.leftLabel.getWidth(), font.getStringWidthFloat (row.left));
        EXPECT_FLOAT_EQ (l.rightLabel.getWidth(), font.getStringWidthFloat (row.right));
        EXPECT_GT (l.leftLabel.getWidth(), getUiFont (10.5f, true).getStringWidthFloat (row.left)) << "kerning widens the text";

        // Equal margins on both sides, which may be negative: the 20-wide row needs at least 42 +
        // 2 * 5 = 52, so its labels stick out equally far left and right.
        EXPECT_NEAR (l.leftLabel.getX(), row.width - l.rightLabel.getRight(), 1.0e-3f) << "centred";
        EXPECT_NEAR (l.switchArea.getX() - l.leftLabel.getRight(), 5.0f, 1.0e-4f);
        EXPECT_NEAR (l.rightLabel.getX() - l.switchArea.getRight(), 5.0f, 1.0e-4f);
        // Moving the rectangle to the origin leaves just its size to compare.
        EXPECT_EQ (l.switchArea.withPosition (0, 0), juce::Rectangle<float> (42.0f, 14.0f));
        EXPECT_FLOAT_EQ (l.switchArea.getCentreY(), row.centreY);
        EXPECT_FLOAT_EQ (l.leftLabel.getCentreY(), row.centreY);
        EXPECT_FLOAT_EQ (l.rightLabel.getHeight(), 16.0f);
        EXPECT_EQ (l.middleLabel.withPosition (0, 0), juce::Rectangle<float> (24.0f, 10.0f));
        EXPECT_FLOAT_EQ (l.middleLabel.getCentreX(), l.switchArea.getCentreX());
        // The middle label's top stays at 11 whatever the row's centre. With the centre at 30 the
        // switch starts at 23, 2 below the label's end at 21.
        EXPECT_FLOAT_EQ (l.middleLabel.getY(), 11.0f);
    }
}

TEST (ModernLookAndFeel, SetsItsColourTable)
{
    ModernLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colour (0xff040302));
    EXPECT_EQ (lf.findColour (juce::ComboBox::arrowColourId), juce::Colour (accentColour));
    // Alpha 0x2e is about 18 %, so the highlight tints the menu's background and does not cover
    // it.
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0x2ec7734bu));
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), juce::Colour (0xffe6e0da));
}

TEST (ModernLookAndFeel, ComboBoxDrawsHighlightAndDividerOnlyWhenRoomy)
{
    ModernLookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    auto paintBox = [&] (int w, int h)
    {
        // The button rectangle is passed as zeros, so the divider and arrow found below must be
        // placed from the width and height alone.
        return paintWith (w, h, [&] (juce::Graphics& g) { lf.drawComboBox (g, w, h, false, 0, 0, 0, 0, box); });
    };

    const auto roomy = paintBox (100, 30);
    // The divider at x = 70 is lighter than the gradient beside it; the highlight line at row 1.
    EXPECT_GT (roomy.getPixelAt (70, 15).getRed(), roomy.getPixelAt (60, 15).getRed() + 20);
    EXPECT_GT (roomy.getPixelAt (50, 1).getRed(), roomy.getPixelAt (50, 3).getRed());
    // The arrow in the accent colour, in the right-hand square's middle.
    EXPECT_NEAR (brightestRedIn (roomy, { 78.0f, 11.0f, 14.0f, 8.0f }), 0xc7, 12);
    // An area of the same size left of the divider must stay dark, which shows that the arrow is
    // confined to its square.
    EXPECT_LT (brightestRedIn (roomy, { 40.0f, 11.0f, 14.0f, 8.0f }), 0x30);

    const auto narrow = paintBox (8, 30);
    EXPECT_LT (narrow.getPixelAt (4, 1).getRed(), roomy.getPixelAt (50, 1).getRed()) << "no highlight line at width 8";
    box.setLookAndFeel (nullptr);
}
