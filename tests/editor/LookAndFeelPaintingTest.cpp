/*
 * Paints the controls of both look-and-feels at ordinary and extreme sizes and fails if NaN or
 * infinity reaches the renderer. paintChecked runs a paint callback against a
 * FiniteGeometryRenderer, which inspects the geometry before passing it to JUCE's software
 * renderer, and hands back what was noted. expectClean turns that result into test failures with a
 * description of the control. One test goes through whole components, the other mostly calls the
 * shared drawing functions directly with areas and positions that no normal layout would produce.
 */
#include "LookAndFeelFixture.h"

#include <cmath>

namespace
{
// A software renderer that notes every drawing call and any geometry that is not finite.
class FiniteGeometryRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Like the other overrides, this checks first and then forwards the call unchanged, so a fault
    // is noted but painting carries on.
    void addTransform (const juce::AffineTransform& t) override
    {
        checkTransform ("transform", t);
        LowLevelGraphicsSoftwareRenderer::addTransform (t);
    }

    // Only a gradient has end points to check; for other fills the gradient pointer is null, so
    // the test has to come first.
    void setFill (const juce::FillType& fill) override
    {
        if (fill.isGradient())
            check ("gradient", std::vector<juce::Point<float>> { fill.gradient->point1, fill.gradient->point2 });
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void fillRect (const juce::Rectangle<float>& r) override
    {
        check ("rectangle", std::vector<juce::Point<float>> { r.getTopLeft(), r.getBottomRight() });
        LowLevelGraphicsSoftwareRenderer::fillRect (r);
    }

    // Integer coordinates cannot be NaN or infinite, so there is nothing to check here.
    void fillRect (const juce::Rectangle<int>& r, bool replace) override
    {
        ++drawCalls;
        LowLevelGraphicsSoftwareRenderer::fillRect (r, replace);
    }

    // The path and its transform are checked separately, so the fault name tells whether the
    // points or the placement went wrong.
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        check ("path", pointsOf (path));
        checkTransform ("path transform", t);
        LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
    }

    void clipToPath (const juce::Path& path, const juce::AffineTransform& t) override
    {
        check ("clip path", pointsOf (path));
        LowLevelGraphicsSoftwareRenderer::clipToPath (path, t);
    }

    // An image has integer dimensions, so only its placement can become non-finite. The same goes
    // for a glyph, which is passed as a number.
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        checkTransform ("image transform", t);
        LowLevelGraphicsSoftwareRenderer::drawImage (image, t);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        checkTransform ("glyph transform", t);
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        check ("line", std::vector<juce::Point<float>> { line.getStart(), line.getEnd() });
        LowLevelGraphicsSoftwareRenderer::drawLine (line);
    }

    int drawCalls = 0;
    // Holds the kinds of geometry that failed, each at most once, so a control with hundreds of
    // bad points still gives a short message.
    juce::StringArray faults;

private:
    static std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;
        // Collects three pairs for each path element, enough for a cubic curve with two control
        // points and an end point. Lines use just the first pair and quadratic curves the first
        // two.
        for (juce::Path::Iterator i (path); i.next();)
            points.insert (points.end(), { { i.x1, i.y1 }, { i.x2, i.y2 }, { i.x3, i.y3 } });
        return points;
    }

    // Packs the six matrix coefficients into three points so that check() can serve for transforms
    // too. The pairing has no geometric meaning.
    void checkTransform (const char* what, const juce::AffineTransform& t)
    {
        check (what, std::vector<juce::Point<float>> { { t.mat00, t.mat01 }, { t.mat02, t.mat10 }, { t.mat11, t.mat12 } });
    }

    // Stops at the first bad point, since one is enough to report this kind of geometry.
    void check (const char* what, const std::vector<juce::Point<float>>& points)
    {
        ++drawCalls;
        for (auto p : points)
            if (! (std::isfinite (p.x) && std::isfinite (p.y)))
            {
                faults.addIfNotAlreadyThere (what);
                return;
            }
    }
};

struct PaintResult
{
    int drawCalls;
    juce::StringArray faults;
};

PaintResult paintChecked (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The image stays 96 x 96 even for a control 100000 pixels wide. Coordinates are checked as
    // they arrive, before clipping, so the parts outside the image are covered without a huge
    // bitmap.
    juce::Image image (juce::Image::ARGB, 96, 96, true);
    FiniteGeometryRenderer renderer (image);
    {
        juce::Graphics g (renderer);
        // Stands in for a display scale, so that code which adapts to the physical pixel size runs
        // with 2.5 as well as 1.
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
    }
    return { renderer.drawCalls, renderer.faults };
}

struct Size
{
    int w, h;
    bool drawsSomething;
};

// Zero, tiny, the editor's own and a size far beyond any screen.
const Size knobSizes[] = { { 0, 0, false }, { 1, 1, true }, { 73, 117, true }, { 162, 157, true }, { 292, 234, true }, { 100000, 100000, true } };
const Size buttonSizes[] = { { 0, 0, true }, { 3, 3, true }, { 52, 140, true }, { 158, 30, true }, { 100000, 100000, true } };

struct Skin
{
    const char* name;
    // Owns the look, while components only refer to it; the list of skins must therefore outlive
    // what is painted with it.
    std::unique_ptr<juce::LookAndFeel> lookAndFeel;
};

std::vector<Skin> bothSkins()
{
    std::vector<Skin> skins;
    skins.push_back ({ "Modern", std::make_unique<ModernLookAndFeel>() });
    skins.push_back ({ "Vintage", std::make_unique<VintageLookAndFeel>() });
    return skins;
}

void expectClean (const PaintResult& result, bool drawsSomething, const juce::String& what)
{
    EXPECT_TRUE (result.faults.isEmpty()) << what << ": " << result.faults.joinIntoString (", ");
    if (drawsSomething)
    {
        EXPECT_GT (result.drawCalls, 0) << what;
    }
}
} // namespace

TEST (LookAndFeelPainting, EveryControlDrawsOnlyFiniteGeometryAtAnySize)
{
    struct KnobRange
    {
        const char* what;
        // Chooses whether TestKnob sets "zeroAtTop": gain does, percent does not. The range that
        // comes with the kind is replaced by the one below.
        TestKnob::Kind kind;
        // With 0 at an end, as in 0 to 10, the part of the range on one side of 0 has no length.
        // Arithmetic that divides by that length would yield NaN or infinity, which the renderer
        // would catch.
        juce::Range<double> range;
        double value;
    };
    // Besides the editor's ranges, "zeroAtTop" on ranges where 0 is at an end or outside.
    const KnobRange ranges[] = {
        { "gain", TestKnob::gain, { -40.0, 20.0 }, 0.0 },
        { "percent", TestKnob::percent, { 0.0, 100.0 }, 50.0 },
        { "zero at the bottom", TestKnob::gain, { 0.0, 10.0 }, 0.0 },
        { "zero at the top", TestKnob::gain, { -10.0, 0.0 }, 0.0 },
        { "zero outside", TestKnob::gain, { 5.0, 10.0 }, 7.0 },
    };

    // The loop keeps the temporary vector alive until it ends, so the looks remain valid for all
    // controls painted inside.
    for (auto& skin : bothSkins())
        for (auto scale : { 1.0f, 2.5f })
        {
            const auto where = juce::String (skin.name) + " at scale " + juce::String (scale) + ", ";

            for (const auto& r : ranges)
                for (const auto& size : knobSizes)
                {
                    TestKnob knob (r.kind, *skin.lookAndFeel);
                    // The range goes first because a slider limits a new value to the range it has
                    // at that moment.
                    knob.slider.setRange (r.range, 0.1);
                    knob.slider.setValue (r.value, juce::dontSendNotification);
                    knob.slider.setSize (size.w, size.h);
                    // Paints the slider together with its children, so the value box is checked
                    // too, and needs no window.
                    expectClean (paintChecked (scale, [&] (juce::Graphics& g) { knob.slider.paintEntireComponent (g, true); }),
                                 size.drawsSomething, where + r.what + " knob " + juce::String (size.w) + "x" + juce::String (size.h));
                }

            for (const auto& size : buttonSizes)
                for (auto bypassed : { false, true })
                    for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
                    {
                        juce::ToggleButton toggle;
                        juce::TextButton skinButton ("VINTAGE"), key ("KEY");
                        // Only this button gets the ID that the editor's skin button has; "KEY"
                        // stays without one, so that a plain text button is painted as well.
                        skinButton.setComponentID ("skin");

                        for (auto* button : std::initializer_list<juce::Button*> { &toggle, &skinButton, &key })
                        {
                            button->setLookAndFeel (skin.lookAndFeel.get());
                            button->setSize (size.w, size.h);
                            button->setToggleState (bypassed, juce::dontSendNotification);
                            // Forces the hover and pressed looks without a mouse. Together with
                            // the toggle state this gives six pictures per button and size.
                            button->setState (state);
                            expectClean (paintChecked (scale, [&] (juce::Graphics& g) { button->paintEntireComponent (g, true); }),
                                         size.drawsSomething, where + button->getName() + " " + button->getButtonText() + " "
                                                                  + juce::String (size.w) + "x" + juce::String (size.h));
                            button->setLookAndFeel (nullptr);
                        }
                    }
        }
}

TEST (LookAndFeelPainting, SharedSwitchesAndMenusCopeWithDegenerateAreas)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Empty, tiny, ordinary, negative, huge, NaN and infinite areas, in that order. The ordinary
    // one shows that the drawing works at all with these arguments.
    const juce::Rectangle<float> areas[] = { {}, { 1.0f, 1.0f, 3.0f, 3.0f }, { 0.0f, 0.0f, 42.0f, 14.0f },
                                             { 0.0f, 0.0f, -42.0f, -14.0f }, { 0.0f, 0.0f, 1.0e6f, 1.0e6f },
                                             { nan, 0.0f, 42.0f, 14.0f }, { 0.0f, 0.0f, inf, 14.0f } };

    for (const auto& area : areas)
    {
        const auto what = area.toString();
        // Positions reach beyond 0 to 1 on both sides. NaN needs its own entry because comparisons
        // with it are false, so a usual clamp lets it through. No drawing is demanded, as a
        // degenerate area may leave nothing to draw.
        for (auto position : { -1.0f, 0.0f, 0.5f, 1.0f, 2.0f, nan })
            expectClean (paintChecked (1.0f, [&] (juce::Graphics& g) { drawPillSwitch (g, area, position, juce::Colours::white, true); }),
                         false, "pill " + what);

        // Includes -1, so the drawing has to cope with a frame index below zero.
        for (auto frame : { -1, 0, 1, 2, 5 })
            for (auto scale : { 1.0f, 2.5f })
                expectClean (paintChecked (scale, [&] (juce::Graphics& g) { drawBronzeToggle (g, area, frame); }), false, "bronze " + what);
    }

    // Declared before the combo box so that it is destroyed after it.
    ModernLookAndFeel modern;
    juce::ComboBox combo;
    combo.setLookAndFeel (&modern);
    for (const auto& size : std::initializer_list<std::pair<int, int>> { { 0, 0 }, { 8, 8 }, { 100, 30 }, { 100000, 100000 } })
    {
        // Plain variables rather than a structured binding, because lambdas cannot capture
        // structured bindings before C++20.
        const auto w = size.first, h = size.second;
        const auto what = juce::String (w) + "x" + juce::String (h);
        combo.setSize (w, h);
        expectClean (paintChecked (1.0f, [&] (juce::Graphics& g) { combo.paintEntireComponent (g, true); }), true, "combo box " + what);
        // Called on the look itself, since no menu is open that could be painted as a component.
        expectClean (paintChecked (1.0f, [&] (juce::Graphics& g) { modern.drawPopupMenuBackground (g, w, h); }), true, "popup menu " + what);
    }
    combo.setLookAndFeel (nullptr);
}
