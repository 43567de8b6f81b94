#include "feedback/FeedbackFiles.h"

#include <cstring>
#include <utility>
#include <vector>

#include "feedback/JsonWriter.h"
#include "feedback/WellFormedUtf8.h"

namespace
{
const juce::Identifier installIdKey ("installId");
const juce::Identifier firstRunMsKey ("firstRunMs");
const juce::Identifier day7DoneKey ("day7Done");

bool isNoFolder (const juce::File& folder)
{
    return folder == juce::File();
}

bool ensureDirectory (const juce::File& folder)
{
    return folder.isDirectory() || folder.createDirectory().wasOk();
}

bool startsWithUtf16ByteOrderMark (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() >= 2
        && (juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes.getData())
            || juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes.getData()));
}

constexpr juce::juce_wchar replacementCharacter = 0xfffd;

// Every decoded character passes through here, so the text always makes well-formed UTF-8 and
// its UTF-8 has exactly the size JUCE computes for it.
void appendChecked (std::vector<juce::juce_wchar>& text, juce::uint32 c)
{
    text.push_back (isUnicodeScalarValue (c) ? (juce::juce_wchar) c : replacementCharacter);
}

juce::String toString (std::vector<juce::juce_wchar> text)
{
    text.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (text.data()));
}

// JUCE's readers either split every surrogate pair (juce::String::createStringFromData) or
// join a high surrogate to any following unit from DC00 up, so that a U+FF01 after it is lost
// (juce::CharPointer_UTF16); both keep lone surrogates, which UTF-8 cannot carry.
juce::String decodeUtf16 (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const bool bigEndian = juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data);
    const auto numUnits = bytes.getSize() / 2 - 1;
    const auto unitAt = [&] (size_t i) -> juce::uint32 {
        const auto* unit = data + 2 * (i + 1);
        return bigEndian ? juce::ByteOrder::bigEndianShort (unit) : juce::ByteOrder::littleEndianShort (unit);
    };

    std::vector<juce::juce_wchar> text;
    text.reserve (numUnits + 1);

    for (size_t i = 0; i < numUnits; ++i)
    {
        const auto unit = unitAt (i);

        if (isHighSurrogate (unit) && i + 1 < numUnits && isLowSurrogate (unitAt (i + 1)))
            appendChecked (text, 0x10000 + ((unit - 0xd800) << 10) + (unitAt (++i) - 0xdc00));
        else
            appendChecked (text, unit);  // a lone surrogate is replaced there
    }

    return toString (std::move (text));
}

// Only for bytes that juce::CharPointer_UTF8::isValidString accepted. That check, like a
// juce::String, ends at the first zero byte.
juce::String decodeUtf8 (const char* start, size_t size)
{
    std::vector<juce::juce_wchar> text;
    text.reserve (size + 1);

    for (auto* p = reinterpret_cast<const juce::uint8*> (start), *end = p + size; p < end && *p != 0;)
        appendChecked (text, readUtf8Character (p));

    return toString (std::move (text));
}

// The encoding is chosen as juce::File::loadFileAsString chooses it; only the decoding is
// stricter, since JUCE keeps sequences that are not well-formed and they would reach the
// endpoint or the disk.
juce::String decodeText (const juce::MemoryBlock& bytes)
{
    if (startsWithUtf16ByteOrderMark (bytes))
        return decodeUtf16 (bytes);

    const auto* start = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        size -= 3;
    }

    if (juce::CharPointer_UTF8::isValidString (start, (int) size))
        return decodeUtf8 (start, size);

    // Windows-1252, as JUCE maps it.
    return juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize());
}

// A file that is there but cannot be read (locked, or a read error) must never be taken for an
// empty one: that would throw away the install state or an undelivered record.
bool existsButIsUnreadable (const juce::File& file)
{
    juce::MemoryBlock ignored;
    return file.exists() && ! readWholeFile (file, ignored);
}

juce::String isoTime (juce::int64 ms)
{
    return juce::Time (ms).toISO8601 (true);
}

// JSON numbers too large for 64 bits arrive as doubles, whose plain conversion is undefined.
juce::int64 toInt64Saturating (const juce::var& value)
{
    if (! value.isDouble())
        return (juce::int64) value;

    const auto d = (double) value;

    if (std::isnan (d))
        return 0;

    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<juce::int64>::max();

    return d <= -9.2233720368547758e18 ? std::numeric_limits<juce::int64>::min() : (juce::int64) d;
}

juce::NamedValueSet makeRecord (const juce::String& id, const FeedbackState& state, FeedbackStage stage,
                                const juce::String& text, const juce::var& extras, juce::int64 nowMs)
{
    juce::NamedValueSet record;
    record.set ("id", id);
    record.set ("installId", state.installId);
    record.set ("stage", feedbackStageName (stage));
    record.set ("text", text.trim().substring (0, maxFeedbackTextLength));
    record.set ("createdAt", isoTime (nowMs));
    record.set ("firstRunAt", isoTime (state.firstRunMs));

    // Extras come after the record's own keys and never replace them.
    if (auto* object = extras.getDynamicObject())
        for (const auto& property : object->getProperties())
            if (! record.contains (property.name))
                record.set (property.name, property.value);

    return record;
}

bool writeRecord (const juce::File& folder, const juce::NamedValueSet& record)
{
    const auto outbox = getOutboxFolder (folder);
    return ensureDirectory (outbox)
        && replaceFileAtomically (outbox.getChildFile (record["id"].toString() + ".json"), toJsonText (record));
}
} // namespace

juce::File feedbackFolderIn (const juce::File& applicationDataFolder)
{
    if (isNoFolder (applicationDataFolder))
        return {};

    return applicationDataFolder.getChildFile (JucePlugin_Manufacturer)
        .getChildFile (juce::String (JucePlugin_Name) + " Beta");
}

juce::File defaultFeedbackFolder()
{
    return feedbackFolderIn (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
}

juce::File getStateFile (const juce::File& folder)
{
    return isNoFolder (folder) ? juce::File() : folder.getChildFile ("state.json");
}

juce::File getOutboxFolder (const juce::File& folder)
{
    return isNoFolder (folder) ? juce::File() : folder.getChildFile ("outbox");
}

bool readWholeFile (const juce::File& file, juce::MemoryBlock& content)
{
    content.reset();
    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return false;

    // Read to the end rather than to the reported size, so a read error is always seen.
    juce::MemoryOutputStream out (content, false);
    char buffer[8192];

    for (int n; (n = in.read (buffer, (int) sizeof (buffer))) > 0;)
        out.write (buffer, (size_t) n);

    return in.getStatus().wasOk();
}

bool readTextFile (const juce::File& file, juce::String& text)
{
    juce::MemoryBlock bytes;
    text = {};

    if (! readWholeFile (file, bytes))
        return false;

    text = decodeText (bytes);
    return true;
}

juce::MemoryBlock utf8Bytes (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return { utf8, std::strlen (utf8) };
}

bool replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    if (isNoFolder (target))
        return false;

    const auto bytes = utf8Bytes (text);
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write can go unreported by the stream, so the size is checked as well.
    return temp.getFile().getSize() == (juce::int64) bytes.getSize() && temp.overwriteTargetFileWithTemporary();
}

FeedbackState loadState (const juce::File& folder)
{
    FeedbackState state;
    juce::String text;

    if (isNoFolder (folder) || ! readTextFile (getStateFile (folder), text))
        return state;

    const auto parsed = juce::JSON::parse (text);

    if (auto* object = parsed.getDynamicObject())
    {
        state.installId = object->getProperty (installIdKey).toString();
        state.firstRunMs = toInt64Saturating (object->getProperty (firstRunMsKey));
        state.day7Done = (bool) object->getProperty (day7DoneKey);
    }

    return state;
}

bool saveState (const juce::File& folder, const FeedbackState& state)
{
    if (isNoFolder (folder) || ! ensureDirectory (folder) || existsButIsUnreadable (getStateFile (folder)))
        return false;

    juce::NamedValueSet properties;
    properties.set (installIdKey, state.installId);
    properties.set (firstRunMsKey, state.firstRunMs);
    properties.set (day7DoneKey, state.day7Done);
    return replaceFileAtomically (getStateFile (folder), toJsonText (properties));
}

FeedbackState loadOrCreateState (const juce::File& folder, juce::int64 nowMs)
{
    auto state = loadState (folder);

    if (state.installId.isNotEmpty() && state.firstRunMs > 0)
        return state;

    if (state.installId.isEmpty())
        state.installId = juce::Uuid().toDashedString();

    if (state.firstRunMs <= 0)
        state.firstRunMs = nowMs;

    saveState (folder, state);
    return state;
}

FeedbackStage decideFeedbackStage (const FeedbackState& state, juce::int64 nowMs)
{
    // Written so that no stored value, however absurd, can overflow.
    const bool due = state.firstRunMs > 0 && nowMs >= state.firstRunMs && nowMs - state.firstRunMs >= day7DelayMs;
    return due && ! state.day7Done ? FeedbackStage::day7 : FeedbackStage::none;
}

const char* feedbackStageName (FeedbackStage stage)
{
    return stage == FeedbackStage::day7 ? "day7" : "none";
}

bool hasEnoughText (const juce::String& text)
{
    int count = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! juce::CharacterFunctions::isWhitespace (p.getAndAdvance()) && ++count >= minFeedbackTextCharacters)
            return true;

    return false;
}

bool storeFeedback (const juce::File& folder, FeedbackStage stage, const juce::String& text,
                    const juce::var& extras, juce::int64 nowMs)
{
    if (stage == FeedbackStage::none || ! hasEnoughText (text) || isNoFolder (folder))
        return false;

    auto state = loadOrCreateState (folder, nowMs);
    const auto wasDone = state.day7Done;

    if (stage == FeedbackStage::day7)
        state.day7Done = true;

    if (! saveState (folder, state))
        return false;

    if (writeRecord (folder, makeRecord (juce::Uuid().toDashedString(), state, stage, text, extras, nowMs)))
        return true;

    // Nothing was stored, so the stage stays open and the user is asked again.
    state.day7Done = wasDone;
    saveState (folder, state);
    return false;
}
