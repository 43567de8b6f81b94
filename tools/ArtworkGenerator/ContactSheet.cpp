/*
 * Lays out artwork loaded from a folder on a single picture. makeContactSheet loads the plates and
 * strips, derives the sheet's size and positions from their dimensions, and has a Sheet draw each
 * one under its caption. The faceplate fills the left; on the right, the patches and toggle frames
 * sit above a row of five knob frames.
 */
#include "ContactSheet.h"

#include "KnobStrip.h"
#include "ToggleStrip.h"

namespace
{
constexpr int margin = 24;
constexpr int gap = 16;
constexpr int labelHeight = 30;

const juce::Colour background { 0xff26272a };
const juce::Colour tile { 0xff6b6862 };
const juce::Colour labelColour { 0xffe1d2b5 };

juce::Image load (const juce::File& resources, const char* name)
{
    // A file that can't be loaded gives a null image, whose width and height are 0.
    return juce::ImageFileFormat::loadFrom (resources.getChildFile (name));
}

juce::Font labelFont (const juce::File& resources)
{
    juce::MemoryBlock data;
    resources.getChildFile ("Figtree-SemiBold.ttf").loadFileAsData (data);
    if (auto typeface = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize()))
        return juce::Font (typeface).withHeight (19.0f);
    return juce::Font (19.0f, juce::Font::bold);
}

class Sheet
{
public:
    Sheet (int width, int height, juce::Font font)
        : image (juce::Image::RGB, width, height, true), g (image), labelFont (font)
    {
        g.fillAll (background);
    }

    // Draws the picture under a caption; transparent pictures sit on a mid-grey tile so their
    // shadows show.
    void place (const juce::Image& picture, juce::Rectangle<int> source, juce::Point<int> at, const juce::String& caption)
    {
        const juce::Rectangle<int> area (at.x, at.y + labelHeight, source.getWidth(), source.getHeight());
        g.setColour (labelColour);
        g.setFont (labelFont);
        // Narrow pictures still get 200 pixels for the caption, which ends 6 pixels above the
        // picture.
        g.drawText (caption, at.x, at.y, juce::jmax (source.getWidth(), 200), labelHeight - 6, juce::Justification::bottomLeft);
        if (picture.hasAlphaChannel())
        {
            g.setColour (tile);
            g.fillRect (area);
        }
        g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight());
    }

    // Declared before g, which draws into it and so has to be constructed after it.
    juce::Image image;

private:
    juce::Graphics g;
    juce::Font labelFont;
};
} // namespace

juce::Image makeContactSheet (const juce::File& resources)
{
    const auto plate = load (resources, "faceplate_vintage_v2.png");
    const auto active = load (resources, "bypass_patch_active.png");
    const auto bypassed = load (resources, "bypass_patch_bypassed.png");
    const auto knobs = load (resources, "knob_strip_vintage_v3.png");
    const auto toggles = load (resources, "toggle_bronze_strip.png");

    // Knob frames are square and stacked downwards, so the strip's width is also a frame's height:
    // with a side of 100, frame 32 starts at y 3200.
    const auto knobSide = knobs.getWidth();
    const auto toggleHeight = toggles.getHeight() / toggleStrip::frameCount;
    const auto right = margin + plate.getWidth() + 2 * margin;
    // With a plate 600 wide, right is 24 + 600 + 48 = 672, and knobs of 100 make the sheet 672 +
    // 500 + 64 + 24 = 1260 wide. The height follows the plate alone, so the right column has to
    // fit beside it.
    const auto width = right + 5 * knobSide + 4 * gap + margin;
    const auto height = margin + labelHeight + plate.getHeight() + margin;

    Sheet sheet (width, height, labelFont (resources));
    sheet.place (plate, plate.getBounds(), { margin, margin }, "faceplate_vintage_v2.png");
    sheet.place (active, active.getBounds(), { right, margin }, "bypass active");
    sheet.place (bypassed, bypassed.getBounds(), { right + active.getWidth() + 3 * gap, margin }, "bypass bypassed");

    const auto togglesX = right + 2 * active.getWidth() + 8 * gap;
    for (int frame = 0; frame < toggleStrip::frameCount; ++frame)
        sheet.place (toggles, { 0, frame * toggleHeight, toggles.getWidth(), toggleHeight },
                     { togglesX, margin + frame * (toggleHeight + labelHeight + gap) }, "toggle frame " + juce::String (frame));

    // The 3 is the number of toggle rows stacked above and has to change with
    // toggleStrip::frameCount.
    const auto knobsY = margin + 3 * (toggleHeight + labelHeight + gap) + gap;
    int column = 0;
    for (int frame : { 0, 32, 64, 96, 128 })
        sheet.place (knobs, { 0, frame * knobSide, knobSide, knobSide },
                     { right + column++ * (knobSide + gap), knobsY }, "knob frame " + juce::String (frame));
    return sheet.image;
}
