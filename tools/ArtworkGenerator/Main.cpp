// Draws the Vintage skin's artwork and the logo mark, writes them as the committed resources,
// or checks that the committed resources are exactly what this program draws.
//
//   ArtworkGenerator write <resources folder> <contact sheet png>
//   ArtworkGenerator check <resources folder> <contact sheet png>

#include "ArtworkSet.h"
#include "ContactSheet.h"
#include "LogoMark.h"
#include "PngFile.h"
#include "ToolCommandLine.h"

#include <omp.h>

#include <cstring>
#include <iostream>

namespace
{
constexpr int finalCompression = 9;
constexpr int checkCompression = 1;

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
            return false;
    return true;
}

juce::Image decode (const juce::MemoryBlock& png)
{
    return juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
}

bool writeIfChanged (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock existing;
    if (file.existsAsFile() && file.loadFileAsData (existing) && existing == bytes)
        return true;
    std::cout << "writing " << file.getFileName() << " (" << bytes.getSize() << " bytes)\n";
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

// A committed picture passes when it decodes to exactly the pixels drawn now; the encoder's
// bytes may differ between library versions.
bool checkPicture (const juce::File& file, const juce::Image& drawn, PngKind kind)
{
    const auto committed = juce::ImageFileFormat::loadFrom (file);
    const auto ok = samePixels (committed, decode (encodePng (drawn, kind, checkCompression)));
    std::cout << (ok ? "same  " : "DIFFERS  ") << file.getFileName() << "\n";
    return ok;
}

bool checkText (const juce::File& file, const juce::String& text)
{
    const auto ok = file.loadFileAsString() == text;
    std::cout << (ok ? "same  " : "DIFFERS  ") << file.getFileName() << "\n";
    return ok;
}

int run (bool write, const juce::File& resources, const juce::File& sheetFile)
{
    auto ok = true;
    forEachGeneratedImage ([&] (const GeneratedImage& picture)
    {
        const auto file = resources.getChildFile (picture.fileName);
        ok = (write ? writeIfChanged (file, encodePng (picture.image, picture.kind, finalCompression))
                    : checkPicture (file, picture.image, picture.kind)) && ok;
    });

    const auto logoFile = resources.getChildFile (logoMarkFileName);
    const auto logo = makeLogoMarkSvg();
    ok = (write ? writeIfChanged (logoFile, juce::MemoryBlock (logo.toRawUTF8(), logo.getNumBytesAsUTF8()))
                : checkText (logoFile, logo)) && ok;

    // The sheet is made from the committed files, so it shows exactly what the plug-in embeds.
    const auto sheet = makeContactSheet (resources);
    ok = (write ? writeIfChanged (sheetFile, encodePng (sheet, PngKind::indexed, finalCompression))
                : checkPicture (sheetFile, sheet, PngKind::indexed)) && ok;
    return ok ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    const ToolCommandLine line ("ArtworkGenerator", "usage: ArtworkGenerator write|check <resources folder> <contact sheet png>\n",
                                "  write draws the Vintage skin's artwork and the logo mark into the folder and the\n"
                                "  contact sheet; check compares them with what it draws (status 1 when one differs).\n",
                                {}, argc, argv);
    if (const auto status = line.exitStatus())
        return *status;
    const auto& arguments = line.positional();
    if (arguments.size() != 3 || (arguments[0] != "write" && arguments[0] != "check"))
        return line.misuse();

    // The palette search sums in parallel; one thread keeps its result, and so the committed
    // files, independent of the machine.
    omp_set_num_threads (1);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    return run (arguments[0] == "write", cwd.getChildFile (juce::String (arguments[1])), cwd.getChildFile (juce::String (arguments[2])));
}
