/*
 * Draws in design units onto a pixel image. Ordinary drawing goes through one Graphics that
 * carries the scale, while materials and shadows are first built as temporary images covering just
 * the pixels they need. A material is then painted through the scaled Graphics as a texture; a
 * shadow is filled into a mask, blurred by blurMask and stamped onto the pixels in its colour.
 */
#include "Canvas.h"

#include <vector>

Canvas::Canvas (juce::Image::PixelFormat format, int width, int height, float pixelsPerUnit)
    : pixels (format, width, height, true),
      scale (pixelsPerUnit),
      g (pixels)
{
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

// The extra pixel on each side leaves room for antialiased edges. The result is clipped to the
// image, so an area wholly outside gives an empty rectangle.
juce::Rectangle<int> Canvas::pixelBounds (juce::Rectangle<float> designArea) const
{
    return designArea.transformedBy (juce::AffineTransform::scale (scale))
        .getSmallestIntegerContainer()
        .expanded (1)
        .getIntersection (pixels.getBounds());
}

void Canvas::fillWithMaterial (const juce::Path& area, const Material& material)
{
    const auto bounds = pixelBounds (area.getBounds());
    if (bounds.isEmpty())
        return;

    juce::Image texture (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);
    {
        juce::Image::BitmapData data (texture, juce::Image::BitmapData::writeOnly);
        // Sampled at pixel centres and turned back into design units: at scale 2, pixel 10 asks
        // the material for 10.5 / 2 = 5.25.
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
                data.setPixelColour (x, y, material (((float) (bounds.getX() + x) + 0.5f) / scale,
                                                     ((float) (bounds.getY() + y) + 0.5f) / scale));
    }

    // Cancels the scale already set on g, so that each texture pixel lands on one image pixel.
    const auto toDesign = juce::AffineTransform::translation ((float) bounds.getX(), (float) bounds.getY())
                              .scaled (1.0f / scale);
    g.setFillType (juce::FillType (texture, toDesign));
    g.fillPath (area);
}

void Canvas::softShadow (const juce::Path& caster, juce::Point<float> offset, float blur, juce::Colour colour)
{
    const auto reach = juce::jmax (1, juce::roundToInt (blur * scale));
    const auto bounds = pixelBounds (caster.getBounds() + offset).expanded (reach * 2).getIntersection (pixels.getBounds());
    if (bounds.isEmpty())
        return;

    juce::Image mask (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (caster, juce::AffineTransform::translation (offset)
                                           .scaled (scale)
                                           .translated ((float) -bounds.getX(), (float) -bounds.getY()));
    }
    blurMask (mask, reach);

    // A second Graphics without the design scale, since the mask is already in pixels. A clip set
    // on graphics() does not apply to it.
    juce::Graphics direct (pixels);
    direct.setColour (colour);
    direct.drawImageAt (mask, bounds.getX(), bounds.getY(), true);
}

namespace
{
// Slides a running sum along the line, so the cost doesn't grow with the radius. The ends repeat
// the edge value: 0 0 9 0 with radius 1 becomes 0 3 3 3. Results wait in scratch because the sum
// still has to subtract the old values.
void boxBlurLine (float* line, int count, int stride, int radius, std::vector<float>& scratch)
{
    scratch.resize ((size_t) count);
    const auto window = (float) (2 * radius + 1);
    auto sum = 0.0f;
    for (int i = -radius; i <= radius; ++i)
        sum += line[juce::jlimit (0, count - 1, i) * stride];

    for (int i = 0; i < count; ++i)
    {
        scratch[(size_t) i] = sum / window;
        sum += line[juce::jmin (count - 1, i + radius + 1) * stride] - line[juce::jmax (0, i - radius) * stride];
    }
    for (int i = 0; i < count; ++i)
        line[i * stride] = scratch[(size_t) i];
}
} // namespace

void blurMask (juce::Image& mask, int reach)
{
    const auto w = mask.getWidth();
    const auto h = mask.getHeight();
    // Floats carry the fractions from pass to pass; rounding happens once, at the end.
    std::vector<float> values ((size_t) (w * h));
    juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            values[(size_t) (y * w + x)] = *data.getPixelPointer (x, y);

    // Three box passes of a third of the reach each approach a gaussian.
    const auto radius = juce::jmax (1, reach / 3);
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
            boxBlurLine (values.data() + y * w, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxBlurLine (values.data() + x, h, w, radius, scratch);
    }

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            *data.getPixelPointer (x, y) = (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (values[(size_t) (y * w + x)]));
}
