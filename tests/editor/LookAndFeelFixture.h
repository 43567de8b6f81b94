#pragma once

#include <gtest/gtest.h>

#include "editor/ModernLookAndFeel.h"
#include "editor/VintageLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Knobs as the editor makes them, without an editor: the rotary range, the knob size and the
// two properties the look-and-feels read.
struct TestKnob
{
    enum Kind { gain, percent };

    TestKnob (Kind kind, juce::LookAndFeel& lookAndFeel, juce::uint32 arcColour = 0xff00ff00)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 21);
        slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
        slider.setRange (kind == gain ? -40.0 : 0.0, kind == gain ? 20.0 : 100.0, 0.1);
        slider.getProperties().set ("arcColour", (juce::int64) arcColour);
        if (kind == gain)
            slider.getProperties().set ("zeroAtTop", true);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setSize (162, 157);
    }

    ~TestKnob() { slider.setLookAndFeel (nullptr); }

    juce::Image snapshotAt (double value, float scale = 1.0f)
    {
        slider.setValue (value, juce::dontSendNotification);
        return slider.createComponentSnapshot (slider.getLocalBounds(), true, scale);
    }

    juce::Slider slider;
};

inline int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()) });
}

inline juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// The largest channel difference between two images inside a circle.
inline int largestDifferenceInCircle (const juce::Image& a, const juce::Image& b, juce::Point<float> centre, float radius)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f }) < radius)
                largest = std::max (largest, colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)));
    return largest;
}

// The strongest red in an area as it would show over black (red times alpha), so the faint
// edges of antialiased text do not count as bright.
inline int brightestRedIn (const juce::Image& image, juce::Rectangle<float> area)
{
    int brightest = 0;
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            brightest = std::max (brightest, c.getRed() * c.getAlpha() / 255);
        }
    return brightest;
}

// The 52 x 140 bypass switch as a look draws it, in a given state.
inline juce::Image snapshotToggle (juce::LookAndFeel& lookAndFeel, bool bypassed,
                                   juce::Button::ButtonState state = juce::Button::buttonNormal)
{
    juce::ToggleButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (52, 140);
    button.setToggleState (bypassed, juce::dontSendNotification);
    button.setState (state);
    auto image = button.createComponentSnapshot (button.getLocalBounds());
    button.setLookAndFeel (nullptr);
    return image;
}

// The editor's 158 x 30 skin button, at rest and with the mouse over it.
struct SkinButtonPictures
{
    SwitchRowLayout layout;
    juce::Image atRest, hovered;
};

inline SkinButtonPictures snapshotSkinButton (juce::LookAndFeel& lookAndFeel)
{
    juce::TextButton button ("SKIN");
    button.setComponentID ("skin");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (158, 30);

    SkinButtonPictures pictures { layoutSkinSwitch (button), button.createComponentSnapshot (button.getLocalBounds()), {} };
    button.setState (juce::Button::buttonOver);
    pictures.hovered = button.createComponentSnapshot (button.getLocalBounds());
    button.setLookAndFeel (nullptr);
    return pictures;
}
