/*
 * Shows a parameter as a row with a title, labels and a switch, and lets mouse and arrow keys
 * change it. Input goes one way round: a click or key calls setSelectedIndex, which writes the
 * parameter through the attachment, and the attachment's callback then updates selectedIndex and
 * repaints, just as it does for automation. Until attachToParameter has run, selections have no
 * effect. Painting and hit testing both take their areas from computeLayout, so clicks land on
 * what is drawn.
 */
#include "editor/SegmentedSelector.h"

#include "editor/EditorStyle.h"
#include "editor/UiFont.h"
#include "editor/VintageLookAndFeel.h"

namespace
{
constexpr float rowCentreY = 30.0f;
constexpr float labelHitMargin = 3.0f;
constexpr float switchHitMargin = 4.0f;

// The kerning values are proportions of the font height: 0.02 adds 0.22 units between the letters
// of an 11-unit label.
struct SkinColours
{
    juce::Colour title, bright, dim, focusRing;
    float titleKerning, labelKerning;
};

// Both sets are built on the first call and live until the program ends, so callers may keep the
// reference.
const SkinColours& coloursFor (bool vintage)
{
    static const SkinColours modern { juce::Colour (dimTextColour),
                                      juce::Colour (brightTextColour),
                                      juce::Colour (dimTextColour).withAlpha ((juce::uint8) 0xcc),
                                      juce::Colour (brightTextColour).withAlpha ((juce::uint8) 0x80),
                                      0.07f, 0.02f };
    static const SkinColours vintageSkin { juce::Colour (creamColour).withAlpha ((juce::uint8) 0xbf),
                                           juce::Colour (creamColour),
                                           juce::Colour (0xffa99b83).withAlpha ((juce::uint8) 0xcc),
                                           juce::Colour (creamColour).withAlpha ((juce::uint8) 0x80),
                                           0.14f, 0.04f };
    return vintage ? vintageSkin : modern;
}

juce::Font labelFont (float kerning)
{
    return getUiFont (11.0f, true).withExtraKerningFactor (kerning);
}

// The layout measures the labels at the Vintage spacing in both skins, so the switch does not
// move when the skin changes.
constexpr float layoutKerning = 0.04f;

// With two choices the lever lies left or right; with three the middle one stands upright.
int bronzeFrameFor (int selectedIndex, int numLabels)
{
    if (numLabels >= 3)
        return juce::jlimit (0, 2, selectedIndex);

    // Two choices skip the middle frame: index 0 gives frame 0 and index 1 gives frame 2.
    return selectedIndex > 0 ? 2 : 0;
}

bool hasNoModifier (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
}
} // namespace

//==============================================================================
SegmentedSelector::~SegmentedSelector() = default;

void SegmentedSelector::attachToParameter (juce::RangedAudioParameter& newParameter, juce::StringArray newLabels,
                                           juce::Array<int> newValues)
{
    setWantsKeyboardFocus (true);
    setTitle ("Character");

    parameter = &newParameter;
    labels = std::move (newLabels);
    values = std::move (newValues);

    // The values run parallel to the labels. A list of another length, such as an empty one, is
    // replaced by the positions themselves, so three labels get 0, 1 and 2.
    if (values.size() != labels.size())
    {
        values.clearQuick();
        for (int i = 0; i < labels.size(); ++i)
            values.add (i);
    }

    attachment = std::make_unique<juce::ParameterAttachment> (
        newParameter, [this] (float value) { onSelectorParameterValue (value); }, nullptr);
    // Runs the callback with the current value, so labels and values must be filled in by now;
    // otherwise the index would be looked up and clamped against the old lists.
    attachment->sendInitialUpdate();
}

void SegmentedSelector::onSelectorParameterValue (float value)
{
    const auto plain = juce::roundToInt (value);
    const auto position = values.indexOf (plain);
    // Turns a parameter value into a position: with values 0 and 2, a value of 2 gives position 1.
    // A value not in the list is used as a position itself and then clamped, so 5 with two labels
    // gives 1.
    const auto index = position >= 0 ? position : plain;

    selectedIndex = clampedIndex (index);
    repaint();
}

int SegmentedSelector::clampedIndex (int index) const noexcept
{
    // Without labels the upper limit would be -1, below the lower one, so it is held at 0.
    return juce::jlimit (0, juce::jmax (numLabels() - 1, 0), index);
}

void SegmentedSelector::setSelectedIndex (int index)
{
    if (parameter == nullptr || attachment == nullptr)
        return;

    // Asking for the position already selected ends here, so the host sees no empty gesture. The
    // left key at position 0 asks for -1, which clamps to 0 and changes nothing.
    const auto clamped = clampedIndex (index);
    if (clamped == selectedIndex)
        return;

    // Begins and ends the gesture in one call, so the host gets one finished change. selectedIndex
    // is left to the attachment's callback.
    attachment->setValueAsCompleteGesture ((float) values[clamped]);
}

//==============================================================================
SwitchRowLayout SegmentedSelector::computeLayout() const
{
    // Only the outer labels are passed on for measuring. A single label serves as both.
    const auto leftText = labels.isEmpty() ? juce::String() : labels[0];
    const auto rightText = labels.isEmpty() ? juce::String() : labels[numLabels() - 1];
    return layoutSelectorRow (*this, labelFont (layoutKerning), leftText, rightText, rowCentreY);
}

SwitchRowLayout layoutSelectorRow (const SegmentedSelector& row, const juce::Font& font, const juce::String& leftText,
                                   const juce::String& rightText, float centreY)
{
    return layoutSwitchRow ((float) row.getWidth(), centreY, font, leftText, rightText);
}

//==============================================================================
void SegmentedSelector::mouseDown (const juce::MouseEvent& event)
{
    const auto n = numLabels();
    if (n < 2)
        return;

    const auto layout = computeLayout();
    const auto p = event.position;

    // Labels are tested before the switch, so where their enlarged areas overlap the label wins.
    if (layout.leftLabel.expanded (labelHitMargin).contains (p))
        setSelectedIndex (0);
    else if (layout.rightLabel.expanded (labelHitMargin).contains (p))
        setSelectedIndex (n - 1);
    else if (n > 2 && layout.middleLabel.expanded (labelHitMargin).contains (p))
        setSelectedIndex (1);
    else if (layout.switchArea.expanded (switchHitMargin).contains (p))
    {
        if (n == 2)
        {
            // With two choices a click anywhere on the switch flips it, whichever half was hit.
            setSelectedIndex (1 - selectedIndex);
        }
        else
        {
            // Equal segments from left to right; the margins belong to the outer ones.
            const auto segmentWidth = layout.switchArea.getWidth() / (float) n;
            // In a switch 60 wide with three choices each segment is 20: a click at 45 gives 2. In
            // the margins, -3 truncates to 0, and 62 gives 3, which is clamped to 2.
            setSelectedIndex (juce::jlimit (0, n - 1, (int) ((p.x - layout.switchArea.getX()) / segmentWidth)));
        }
    }
}

bool SegmentedSelector::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components, so shortcuts with these
    // modifiers are not swallowed.
    if (! hasNoModifier (key))
        return false;

    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
    {
        setSelectedIndex (selectedIndex - 1);
        // The key counts as handled even at the end of the row, where the selection stays put, so
        // it does not travel on to a parent.
        return true;
    }

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
    {
        setSelectedIndex (selectedIndex + 1);
        return true;
    }

    return false;
}

void SegmentedSelector::focusGained (FocusChangeType)
{
    // The focus ring is drawn in paint, so a change of focus needs a repaint to show or clear it.
    repaint();
}

void SegmentedSelector::focusLost (FocusChangeType)
{
    repaint();
}

//==============================================================================
void SegmentedSelector::paint (juce::Graphics& g)
{
    const auto& colours = coloursFor (vintage);
    const auto n = numLabels();
    const auto layout = computeLayout();

    g.setFont (getUiFont (10.0f, false).withExtraKerningFactor (colours.titleKerning));
    g.setColour (colours.title);
    g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), 9.0f), juce::Justification::centred, true);

    // The pill's position is a fraction of its travel: three choices give 0, 0.5 and 1. The lower
    // bound of 1 on the divisor avoids dividing by zero when there are fewer than two labels.
    if (vintage)
        drawBronzeToggle (g, layout.switchArea, bronzeFrameFor (selectedIndex, n));
    else
        drawPillSwitch (g, layout.switchArea, (float) selectedIndex / (float) juce::jmax (n - 1, 1), accent, false);

    // The Modern labels are drawn at 0.02 in areas measured at 0.04, so the text is slightly
    // narrower than its area.
    g.setFont (labelFont (colours.labelKerning));

    if (n > 0)
        drawSegmentLabel (g, 0, layout.leftLabel, juce::Justification::centredRight);
    if (n > 1)
        drawSegmentLabel (g, n - 1, layout.rightLabel, juce::Justification::centredLeft);
    if (n > 2)
        drawSegmentLabel (g, 1, layout.middleLabel, juce::Justification::centred);

    if (hasKeyboardFocus (true))
    {
        // The ring lies 2 outside the switch and its corner radius grows by the same 2, so the
        // ends stay fully round: a height of 18 gives a ring 22 high with radius 11.
        const auto ring = layout.switchArea.expanded (2.0f);
        g.setColour (colours.focusRing);
        g.drawRoundedRectangle (ring.withSize (juce::jmax (ring.getWidth(), 0.0f), juce::jmax (ring.getHeight(), 0.0f)),
                                layout.switchArea.getHeight() * 0.5f + 2.0f, 1.0f);
    }
}

void SegmentedSelector::drawSegmentLabel (juce::Graphics& g, int index, juce::Rectangle<float> area,
                                          juce::Justification justification) const
{
    const auto& colours = coloursFor (vintage);
    g.setColour (index == selectedIndex ? colours.bright : colours.dim);
    g.drawText (labels[index], area, justification, true);
}
