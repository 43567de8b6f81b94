#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's two embedded Figtree faces, created together on first use and shared by every
// editor in the process until the module unloads.
struct UiTypefaces
{
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr semiBold;
};

const UiTypefaces& getUiTypefaces();

// The one source of text fonts for the editor: Figtree SemiBold when bold, else Medium, at the
// given height in the caller's units, with no extra kerning. Callers add their own kerning with
// withExtraKerningFactor; changing the style or typeface name would lose the embedded face.
juce::Font getUiFont (float height, bool bold);

// A font on the given face at the given height; without a face, JUCE's default face at the same
// height and weight, so text stays readable where the platform could not build the face.
juce::Font makeFontOn (const juce::Typeface::Ptr& typeface, float height, bool bold);
