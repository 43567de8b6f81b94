/*
 * Renders the generated pictures at 1x and then at 2x, pairs each with its file name and PNG kind,
 * and passes it straight to the caller's function. The faceplate goes first, together with the
 * patch cut from the same render; the bypassed look is rendered in full just for its patch. The
 * knob and toggle strips follow.
 */
#include "ArtworkSet.h"

#include "Faceplate.h"
#include "KnobStrip.h"
#include "ToggleStrip.h"

// The extern declaration in ArtworkSet.h gives this external linkage; a const defined without it
// would be private to this file.
const char* const logoMarkFileName = "qv_mark.svg";

namespace
{
juce::String withResolution (const char* stem, int resolution)
{
    return juce::String (stem) + (resolution == 2 ? "_2x.png" : ".png");
}

// Both patches are cut from full renders of the panel, so their edges continue the faceplate's.
void emitFaceplateAndPatches (int resolution, const std::function<void (const GeneratedImage&)>& use)
{
    const auto active = faceplate::render (resolution, faceplate::BypassLook::active);
    const auto patchArea = faceplate::bypassPatchArea * resolution;
    use ({ withResolution ("faceplate_vintage_v2", resolution), active, PngKind::rgb });
    use ({ withResolution ("bypass_patch_active", resolution), active.getClippedImage (patchArea), PngKind::rgb });

    const auto bypassed = faceplate::render (resolution, faceplate::BypassLook::bypassed);
    use ({ withResolution ("bypass_patch_bypassed", resolution), bypassed.getClippedImage (patchArea), PngKind::rgb });
}
} // namespace

void forEachGeneratedImage (const std::function<void (const GeneratedImage&)>& use)
{
    for (int resolution : { 1, 2 })
    {
        emitFaceplateAndPatches (resolution, use);
        use ({ withResolution ("knob_strip_vintage_v3", resolution), knobStrip::render (resolution), PngKind::indexed });
        use ({ withResolution ("toggle_bronze_strip", resolution), toggleStrip::render (resolution), PngKind::rgba });
    }
}
