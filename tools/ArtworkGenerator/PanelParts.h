#pragma once

#include "Canvas.h"

// Hardware pieces shared by the faceplate's plates and the transformer, all lit from the top
// left. Positions and sizes are in design units.
namespace parts
{
// A plate: its shadow on the chassis, the surface, soft top light and a bevelled edge.
void drawPlate (Canvas& canvas, juce::Rectangle<float> area, float corner, const Material& surface);

// Top-light and bottom-shade overlay plus a bevelled rim, for any shape already filled.
void shadeAndBevel (Canvas& canvas, const juce::Path& shape, float rimWidth, float light, float shade);

// Fine scratches across a worn surface, clipped to its shape; the seed fixes where they fall.
void drawScratches (Canvas& canvas, const juce::Path& surface, int count, juce::int64 seed, juce::Colour glint);

// A slotted pan-head screw; slotAngle in radians.
void drawScrew (Canvas& canvas, juce::Point<float> centre, float radius, float slotAngle);

// A hex nut on a threaded stud, seen from the front: three visible flats.
void drawHexNutOnStud (Canvas& canvas, juce::Point<float> nutTopCentre, float nutWidth, float nutHeight);

// A round, polished-metal disc (domed), as bezels, bushings and rivets are.
void drawDomedDisc (Canvas& canvas, juce::Point<float> centre, float radius, juce::Colour light, juce::Colour dark);
} // namespace parts
