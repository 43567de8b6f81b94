#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include <juce_core/juce_core.h>

#include "../UniqueTempFolder.h"
#include "feedback/WellFormedUtf8.h"

// A fresh folder for one test, removed afterwards.
struct TempFolder
{
    TempFolder() : folder (createUniqueTempFolder ("kv-feedback-test")) {}

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

    const juce::File folder;
};

// Sets the process's local time zone for one test.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* tz)
    {
        if (auto* old = std::getenv ("TZ"))
            previous = juce::String::fromUTF8 (old);

        setenv ("TZ", tz, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (previous.isEmpty())
            unsetenv ("TZ");
        else
            setenv ("TZ", previous.toRawUTF8(), 1);

        tzset();
    }

private:
    juce::String previous;
};

inline constexpr const char* centralEuropeanTime = "CET-1CEST,M3.5.0,M10.5.0/3";

inline std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return { static_cast<const char*> (content.getData()), content.getSize() };
}

inline void writeBytes (const juce::File& file, const std::string& bytes)
{
    file.getParentDirectory().createDirectory();

    // JUCE deletes the file when asked to write no bytes.
    if (bytes.empty())
        file.deleteFile() && file.create();
    else
        file.replaceWithData (bytes.data(), bytes.size());
}

inline const std::string utf8ByteOrderMark = "\xef\xbb\xbf";

// The UTF-16 units, well-formed or not, in the given byte order behind its byte-order mark.
inline std::string utf16WithByteOrderMark (const std::u16string& units, bool bigEndian)
{
    std::string bytes;

    for (const auto unit : u"\xfeff" + units)
    {
        const auto high = (char) (unit >> 8), low = (char) (unit & 0xff);
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }

    return bytes;
}

inline std::string utf16WithByteOrderMark (const juce::String& text, bool bigEndian)
{
    std::u16string units;

    for (auto* unit = text.toUTF16().getAddress(); *unit != 0; ++unit)
        units += (char16_t) *unit;

    return utf16WithByteOrderMark (units, bigEndian);
}

inline bool isWellFormedUtf8 (const std::string& bytes)
{
    return isWellFormedUtf8 (bytes.data(), bytes.size());
}

// Every file below the folder whose name starts with "." (temporary files of a write).
inline juce::Array<juce::File> hiddenFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> hidden;

    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, ".*"))
        hidden.add (f);

    return hidden;
}

namespace juce
{
// Readable test failures for lists of names.
inline void PrintTo (const StringArray& strings, std::ostream* os)
{
    *os << "{ " << strings.joinIntoString (", ") << " }";
}
} // namespace juce
