#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// A layer of a component's drawing that changes only with the display's pixel scale and a few
// states of the component (its key). It is drawn once into an image on the device's pixel grid
// and then copied pixel for pixel at every paint, which costs a fraction of drawing it: the copy
// lands on the same pixels as long as the component's origin lies on a device pixel.
class CachedLayer
{
public:
    enum class Kind
    {
        opaque,     // covers its whole area
        translucent // blended over what lies below it
    };

    explicit CachedLayer (Kind layerKind) : kind (layerKind) {}

    // Paints the layer over (0, 0, width, height) of the context's own units, drawing it anew
    // with paintLayer when the pixel scale or the key is not the one it was drawn for.
    void paint (juce::Graphics& g, int width, int height, int key, const std::function<void (juce::Graphics&)>& paintLayer);

    // Without caching every paint draws the layer straight into the target (for comparisons).
    void setCaching (bool shouldCache);

private:
    bool holds (float scale, juce::Rectangle<int> pixels, int key) const;
    juce::Image blankImage (juce::Rectangle<int> pixels);

    Kind kind;
    bool caching = true;
    juce::Image storage; // the largest image needed so far; a smaller one is a part of it
    juce::Image image;
    float imageScale = 0.0f;
    int imageKey = 0;
};
