#include "EditorRig.h"

#include <iostream>
#include <set>

namespace
{
struct Shot
{
    const char* name;
    bool vintage;
    int width;
    float scale;
};

// Both skins at the default and the largest window, and the Vintage skin once on a display
// that puts 2.5 physical pixels under each design unit, where the "_2x" images are drawn.
const Shot allShots[] {
    { "vintage-600", true, 600, 1.0f },
    { "vintage-1200", true, 1200, 1.0f },
    { "modern-600", false, 600, 1.0f },
    { "modern-1200", false, 1200, 1.0f },
    { "vintage-600-at-2.5x", true, 600, 2.5f },
};

const Shot readmeShots[] {
    { "editor-vintage", true, 600, 1.0f },
    { "editor-modern", false, 600, 1.0f },
};

int countColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return (int) colours.size();
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// A picture that came out blank is an error.
bool takeShot (const Shot& shot, const juce::File& folder)
{
    EditorRig rig (shot.vintage, shot.width);
    if (! shot.vintage)
        rig.playSine (0.5);

    const auto image = rig.snapshot (shot.scale);
    const auto file = folder.getChildFile (juce::String (shot.name) + ".png");
    const auto colours = countColours (image);

    std::cout << file.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << ", "
              << colours << " colours" << std::endl;

    if (colours < 100)
    {
        std::cerr << shot.name << " looks blank\n";
        return false;
    }

    if (! writePng (image, file))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2 || (argc == 3 && juce::String (argv[2]) != "--readme") || argc > 3)
    {
        std::cerr << "usage: editor-snapshot <folder> [--readme]\n"
                     "  writes PNGs of the whole editor in both skins at 600 and 1200 pixels and one at a\n"
                     "  display scale of 2.5; with --readme only the two pictures the README shows\n";
        return 2;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    TemporaryUserFolder userFolder;
    juce::ScopedJuceInitialiser_GUI juce;

    const auto readme = argc == 3;
    bool ok = true;
    if (readme)
        for (const auto& shot : readmeShots)
            ok = takeShot (shot, folder) && ok;
    else
        for (const auto& shot : allShots)
            ok = takeShot (shot, folder) && ok;

    return ok ? 0 : 1;
}
