/*
 * Command-line tool that photographs the plug-in editor. The arguments select one mode, and that
 * mode either writes a set of shots, redraws the README's shots to compare them with files, or
 * compares two given files. Each shot opens its own EditorRig, so no state of one editor carries
 * over to the next. Failures are reported as they occur and gathered into the exit status.
 */
#include "EditorRig.h"
#include "PictureComparison.h"
#include "ToolCommandLine.h"

#include <iostream>
#include <optional>
#include <set>
#include <vector>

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
const std::vector<Shot> allShots {
    { "vintage-600", true, 600, 1.0f },
    { "vintage-1200", true, 1200, 1.0f },
    { "modern-600", false, 600, 1.0f },
    { "modern-1200", false, 1200, 1.0f },
    { "vintage-600-at-2.5x", true, 600, 2.5f },
};

const std::vector<Shot> readmeShots {
    { "editor-vintage", true, 600, 1.0f },
    { "editor-modern", false, 600, 1.0f },
};

// Looks at every third pixel in both directions, about one in nine, which is enough to tell a
// drawn editor from a blank one.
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
    // A JUCE FileOutputStream continues at the end of an existing file, so the old picture has to
    // be deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image takeShot (const Shot& shot)
{
    EditorRig rig (shot.vintage, shot.width);
    // Half a second is 25 cycles of the 50 Hz sine for the scope to follow. The vintage skin is
    // drawn with no audio played.
    if (! shot.vintage)
        rig.playSine (0.5);

    return rig.snapshot (shot.scale);
}

// A picture that came out blank is an error.
bool writeShot (const Shot& shot, const juce::File& folder)
{
    const auto image = takeShot (shot);
    const auto file = folder.getChildFile (juce::String (shot.name) + ".png");
    const auto colours = countColours (image);

    std::cout << file.getFullPathName() << ": " << image.getWidth() << " x " << image.getHeight() << ", "
              << colours << " colours" << std::endl;

    // Returns before writePng, so an earlier picture of the same name is left as it was.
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

bool reportComparison (const juce::String& what, const juce::Image& expected, const juce::Image& actual)
{
    const auto difference = comparePictures (expected, actual);
    std::cout << what << ": " << difference.describe() << (difference.matches() ? "" : ": out of date") << std::endl;
    return difference.matches();
}

juce::Image loadPng (const juce::File& file)
{
    const auto image = juce::ImageFileFormat::loadFrom (file);
    // The invalid image is still returned: comparePictures treats it as a difference in size, so
    // an unreadable file counts as out of date.
    if (! image.isValid())
        std::cerr << "cannot read " << file.getFullPathName() << "\n";
    return image;
}

// Draws the README's pictures afresh and compares them with the committed ones.
bool checkReadmeShots (const juce::File& folder)
{
    bool ok = true;
    for (const auto& shot : readmeShots)
    {
        const auto file = folder.getChildFile (juce::String (shot.name) + ".png");
        // ok stands last so that the comparison runs even after a failure; with ok first, && would
        // skip the remaining shots.
        ok = reportComparison (file.getFullPathName(), loadPng (file), takeShot (shot)) && ok;
    }
    return ok;
}

juce::File argumentFile (const std::string& argument)
{
    // Relative paths count from the working directory; getChildFile takes an absolute path as it
    // is.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argument));
}

const char* const synopsis = "usage: editor-snapshot <folder> [--readme]\n"
                             "       editor-snapshot --check <folder>\n"
                             "       editor-snapshot --compare <expected.png> <actual.png>\n";

const char* const description =
    "  writes PNGs of the whole editor in both skins at 600 and 1200 pixels and one at a\n"
    "  display scale of 2.5; with --readme only the two pictures the README shows.\n"
    "  --check draws the README's two pictures and compares them with those in the folder;\n"
    "  --compare compares two pictures. Both end with status 1 when a picture is out of date.\n";

enum class Mode { everyPicture, readmePictures, check, compare };

struct Form
{
    const char* option;
    size_t arguments;
    Mode mode;
};

// A command line must match both the option and the exact number of other arguments. The empty
// option means none was given, so "--compare a.png" matches no row and a lone folder selects
// everyPicture.
const Form forms[] {
    { "", 1, Mode::everyPicture },
    { "--readme", 1, Mode::readmePictures },
    { "--check", 1, Mode::check },
    { "--compare", 2, Mode::compare },
};

std::optional<Mode> chooseMode (const ToolCommandLine& line)
{
    // The options exclude each other, so two together are refused even when each is valid alone.
    if (line.options().size() > 1)
        return std::nullopt;
    const std::string option = line.options().empty() ? "" : line.options().front();
    for (const auto& form : forms)
        if (option == form.option && line.positional().size() == form.arguments)
            return form.mode;
    return std::nullopt;
}
} // namespace

int main (int argc, char* argv[])
{
    const ToolCommandLine line ("editor-snapshot", synopsis, description, { "--readme", "--check", "--compare" }, argc, argv);
    // A status at this point means the run is already settled, so it ends before any mode is
    // chosen.
    if (const auto status = line.exitStatus())
        return *status;
    const auto mode = chooseMode (line);
    if (! mode)
        return line.misuse();

    const auto& arguments = line.positional();
    // Comparing files opens no editor, so it finishes before the temporary home and JUCE's GUI are
    // set up.
    if (*mode == Mode::compare)
        return reportComparison (arguments[1], loadPng (argumentFile (arguments[0])), loadPng (argumentFile (arguments[1]))) ? 0 : 1;

    const auto folder = argumentFile (arguments[0]);
    // --check only reads, so it does not create the folder.
    if (*mode != Mode::check && ! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Declared before the JUCE initialiser so that HOME is redirected before JUCE starts.
    // Destruction runs the other way round: JUCE shuts down first, then HOME is restored and the
    // folder deleted.
    TemporaryUserFolder userFolder;
    juce::ScopedJuceInitialiser_GUI juce;

    if (*mode == Mode::check)
        return checkReadmeShots (folder) ? 0 : 1;

    bool ok = true;
    for (const auto& shot : *mode == Mode::readmePictures ? readmeShots : allShots)
        ok = writeShot (shot, folder) && ok;

    return ok ? 0 : 1;
}
