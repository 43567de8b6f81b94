/*
 * Chooses double-resolution images above scale 2; exactly 2 stays single.
 */
#include "editor/Images.h"

bool useDoubleResolution (const juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor() > 2.0f;
}
