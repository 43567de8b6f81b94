#include "editor/CachedLayer.h"

void CachedLayer::paint (juce::Graphics& g, int width, int height, int key,
                         const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (! caching)
    {
        paintLayer (g);
        return;
    }

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto pixels = juce::Rectangle<float> ((float) width * scale, (float) height * scale).getSmallestIntegerContainer();

    if (! holds (scale, pixels, key))
    {
        image = blankImage (pixels);
        imageScale = scale;
        imageKey = key;

        juce::Graphics layer (image);
        layer.addTransform (juce::AffineTransform::scale (scale));
        paintLayer (layer);
    }

    // Back through the inverse scale lands on whole device pixels, which JUCE copies unresampled.
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void CachedLayer::setCaching (bool shouldCache)
{
    caching = shouldCache;
    storage = image = {};
}

bool CachedLayer::holds (float scale, juce::Rectangle<int> pixels, int key) const
{
    return image.isValid() && imageScale == scale && imageKey == key && image.getBounds() == pixels;
}

// While a window is resized, every size needs a new image; taking it out of the memory already
// held saves the system's work of handing out fresh pages for each one.
juce::Image CachedLayer::blankImage (juce::Rectangle<int> pixels)
{
    if (! storage.getBounds().contains (pixels))
    {
        image = {};
        storage = juce::Image (kind == Kind::opaque ? juce::Image::RGB : juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
        return storage.getClippedImage (pixels);
    }

    auto part = storage.getClippedImage (pixels);
    part.clear (part.getBounds());
    return part;
}
