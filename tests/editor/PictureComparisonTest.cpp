#include "SkinFixture.h"

#include "../CompiledInPath.h"
#include "EditorRig.h"
#include "PictureComparison.h"

namespace
{
// One more letter in the title's row, in its font, right of its last letter: what a misspelt
// title changes, a few dozen pixels by far more than rounding ever moves one.
juce::Image withLetterAfterTitle (const juce::Image& picture)
{
    auto changed = picture.createCopy();
    juce::Graphics g (changed);
    g.setFont (getTitleFont());
    g.setColour (juce::Colours::white);
    g.drawText ("F", juce::Rectangle<int> (152, 26, 30, 23), juce::Justification::centredLeft, false);
    return changed;
}
} // namespace

// The README's Vintage picture, drawn as editor-snapshot draws it, against the committed file:
// as drawn it is current; with one letter more in the title it is out of date.
TEST (PictureComparison, TheCurrentPicturePassesAndALetterMoreFails)
{
    FreshUserFolder user;
    const auto committed = juce::ImageFileFormat::loadFrom (compiledInPath (KV_DOCS_DIR).getChildFile ("editor-vintage.png"));
    ASSERT_TRUE (committed.isValid());

    const auto drawn = EditorRig (true, 600).snapshot();
    const auto current = comparePictures (committed, drawn);
    EXPECT_TRUE (current.matches()) << current.describe();

    const auto misspelt = comparePictures (committed, withLetterAfterTitle (drawn));
    EXPECT_FALSE (misspelt.matches()) << misspelt.describe();
    EXPECT_GE (misspelt.differingPixels, 20) << misspelt.describe();
    EXPECT_LT (misspelt.differingPixels, 100) << misspelt.describe();
}
