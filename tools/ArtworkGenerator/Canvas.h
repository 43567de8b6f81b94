#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// The colour of a surface at a point given in design units.
using Material = std::function<juce::Colour (float x, float y)>;

// An image drawn in design units: every length handed to it is in the artwork's own units and
// pixelsPerUnit maps them to pixels, so one drawing serves both the 1x and the "_2x" render.
class Canvas
{
public:
    Canvas (juce::Image::PixelFormat format, int width, int height, float pixelsPerUnit);

    juce::Graphics& graphics() noexcept { return g; }
    const juce::Image& image() const noexcept { return pixels; }
    float pixelsPerUnit() const noexcept { return scale; }

    void fillWithMaterial (const juce::Path& area, const Material& material);

    // A blurred silhouette of the path, moved by offset; blur is the shadow's reach.
    void softShadow (const juce::Path& caster, juce::Point<float> offset, float blur, juce::Colour colour);

private:
    juce::Rectangle<int> pixelBounds (juce::Rectangle<float> designArea) const;

    juce::Image pixels;
    float scale;
    juce::Graphics g;

    JUCE_DECLARE_NON_COPYABLE (Canvas)
};

// A three-pass box blur of a single-channel image, close to a gaussian of the given reach.
void blurMask (juce::Image& mask, int reach);
