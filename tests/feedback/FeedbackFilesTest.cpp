/*
 * Checks how the feedback state and records are kept on disk: their exact bytes, how damaged or
 * oddly encoded files are read, when the day7 stage falls due, and what remains after a failure.
 * Most tests work in a fresh TempFolder and pass the time in, so they do not depend on the clock.
 * The usual path is to set up a state, call storeFeedback, and read the result back through
 * loadState, listOutbox and the raw file bytes. The closing tests cover an absent application data
 * folder and the default location.
 */
#include <gtest/gtest.h>

#include <regex>

#include "FeedbackTestSupport.h"
#include "feedback/FeedbackFiles.h"
#include "feedback/FeedbackSender.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr juce::int64 firstRun = 1765792800000;  // 2025-12-15 10:00:00 UTC
// This is 694,923,456 ms after firstRun, beyond the seven days of 604,800,000 ms, so the worked
// state is due for day7 at this time.
constexpr juce::int64 storedAt = 1766487723456;  // 2025-12-23 11:02:03.456 UTC
constexpr auto workedInstallId = "5b0e7c52-91d3-4a6f-8e21-c4f7a09b3d68";
// The quotes and the line break make the worked record exercise JSON escaping as well.
constexpr auto workedText = "Warm low end. The \"Mode 2\" character is great.\nMissing: a mix control.";

// Puts CRLF between lines but none after the last, so { "{", "}" } becomes "{\r\n}" and a stray
// final line break in a file would fail the comparison.
std::string joinLines (std::initializer_list<std::string> lines)
{
    std::string out;

    for (const auto& line : lines)
        out += (out.empty() ? "" : "\r\n") + line;

    return out;
}

// The returned var shares ownership of the object and frees it with the last reference. Properties
// keep the order they are set in, and the byte-exact record test relies on that order.
juce::var workedExtras()
{
    auto* extras = new juce::DynamicObject();
    extras->setProperty ("plugin", "Kestrine Vesk");
    extras->setProperty ("version", "1.0.0");
    extras->setProperty ("format", "VST3");
    extras->setProperty ("host", "Ableton Live 10");
    extras->setProperty ("os", "Windows 11");
    return extras;
}

FeedbackState workedState()
{
    return { workedInstallId, firstRun, false };
}

// Gives an empty File when there are no records or several, so a test cannot quietly pass by
// looking at one of many.
juce::File onlyRecordIn (const juce::File& folder)
{
    const auto records = listOutbox (folder);
    return records.size() == 1 ? records[0] : juce::File();
}

// Decodes the bytes explicitly as UTF-8 so that no guess at the encoding can hide a wrongly
// written record. Malformed JSON yields a void var, which the callers' checks then reject.
juce::var parseRecord (const juce::File& record)
{
    return juce::JSON::parse (juce::String::fromUTF8 (fileBytes (record).c_str()));
}

// Accepts lower-case hex only, in groups of 8-4-4-4-12; the version and variant digits are not
// checked.
bool isDashedUuid (const juce::String& s)
{
    return std::regex_match (s.toStdString(), std::regex ("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$"));
}

// The "text" value exactly as written, between its quotes.
std::string storedTextBytes (const juce::File& folder, const juce::String& text)
{
    // EXPECT is needed here because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_TRUE (storeFeedback (folder, FeedbackStage::day7, text, {}, storedAt));
    const auto bytes = fileBytes (onlyRecordIn (folder));
    const std::string key = "\"text\": \"";
    const auto start = bytes.find (key) + key.size();
    // The end is found by the closing quote together with the createdAt line, so escaped quotes
    // inside the text do not cut it short. This relies on createdAt directly following text.
    return bytes.substr (start, bytes.find ("\",\r\n  \"createdAt\"") - start);
}
} // namespace

// Pins key order, two-space indents, CRLF line ends and the missing final line break. The second
// save goes over an existing file, so replacement is covered as well as creation.
TEST (FeedbackFiles, StateFileHasTheExactBytes)
{
    TempFolder temp;
    auto state = workedState();
    ASSERT_TRUE (saveState (temp.folder, state));
    EXPECT_EQ (fileBytes (getStateFile (temp.folder)),
               joinLines ({ "{",
                            "  \"installId\": \"5b0e7c52-91d3-4a6f-8e21-c4f7a09b3d68\",",
                            "  \"firstRunMs\": 1765792800000,",
                            "  \"day7Done\": false",
                            "}" }));

    state.day7Done = true;
    ASSERT_TRUE (saveState (temp.folder, state));
    EXPECT_NE (fileBytes (getStateFile (temp.folder)).find ("\r\n  \"day7Done\": true\r\n}"), std::string::npos);
    // Neither save may leave a hidden temporary file beside the state.
    EXPECT_TRUE (hiddenFilesIn (temp.folder).isEmpty());
}

TEST (FeedbackFiles, RecordFileHasTheExactBytesInLocalTime)
{
    struct Case { const char* tz; const char* createdAt; const char* firstRunAt; };

    // Both cases store the same instants; only the written offset differs. With one hour's offset
    // 11:02 becomes 12:02 and ends in +01:00, while a zero offset is written as Z.
    for (const auto& c : { Case { centralEuropeanTime, "2025-12-23T12:02:03.456+01:00", "2025-12-15T11:00:00.000+01:00" },
                           Case { "UTC0", "2025-12-23T11:02:03.456Z", "2025-12-15T10:00:00.000Z" } })
    {
        SCOPED_TRACE (c.tz);
        // The zone must be in force before the store, because the local time and its offset are
        // written into the record then.
        ScopedTimeZone zone (c.tz);
        TempFolder temp;
        ASSERT_TRUE (saveState (temp.folder, workedState()));
        ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, workedExtras(), storedAt));

        const auto record = onlyRecordIn (temp.folder);
        // The id is new on each run, so it is taken from the file name and placed in the expected
        // text. That also proves the name and the id inside agree.
        const auto id = record.getFileNameWithoutExtension();
        EXPECT_TRUE (isDashedUuid (id));
        EXPECT_EQ (fileBytes (record),
                   joinLines ({ "{",
                                "  \"id\": \"" + id.toStdString() + "\",",
                                "  \"installId\": \"5b0e7c52-91d3-4a6f-8e21-c4f7a09b3d68\",",
                                "  \"stage\": \"day7\",",
                                "  \"text\": \"Warm low end. The \\\"Mode 2\\\" character is great.\\nMissing: a mix control.\",",
                                std::string ("  \"createdAt\": \"") + c.createdAt + "\",",
                                std::string ("  \"firstRunAt\": \"") + c.firstRunAt + "\",",
                                "  \"plugin\": \"Kestrine Vesk\",",
                                "  \"version\": \"1.0.0\",",
                                "  \"format\": \"VST3\",",
                                "  \"host\": \"Ableton Live 10\",",
                                "  \"os\": \"Windows 11\"",
                                "}" }));

        // Storing the record also marks the stage as done in the state file.
        EXPECT_TRUE (loadState (temp.folder).day7Done);
        EXPECT_TRUE (hiddenFilesIn (temp.folder).isEmpty());
    }
}

TEST (FeedbackFiles, TextIsEscapedAndKeptAsUtf8)
{
    struct Case { const char* text; std::string stored; };
    const Case cases[] = {
        { "quote \" backslash \\ ok", "quote \\\" backslash \\\\ ok" },
        { "line\nfeed\rreturn\ttab\bback\fform", "line\\nfeed\\rreturn\\ttab\\bback\\fform" },
        { "bell \x07 unit \x1f separator", "bell \\u0007 unit \\u001f separator" },
        { "caf\xc3\xa9 cr\xc3\xa8me \xf0\x9f\x98\x80 slash / del \x7f", "caf\xc3\xa9 cr\xc3\xa8me \xf0\x9f\x98\x80 slash / del \x7f" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        TempFolder temp;
        EXPECT_EQ (storedTextBytes (temp.folder, juce::String::fromUTF8 (c.text)), c.stored);
    }
}

TEST (FeedbackFiles, TextIsTrimmedThenCutTo4000Characters)
{
    TempFolder temp;
    juce::String body;

    // Each seventh character takes two bytes in UTF-8. The first 4000 characters hold 572 of them,
    // 4572 bytes in all, so a limit counted in bytes would cut too early and fail.
    for (int i = 0; i < 5000; ++i)
        body << juce::String::charToString ((juce::juce_wchar) (i % 7 == 0 ? 0xe9 : 'a' + i % 26));

    // Order matters: cutting before trimming would spend four of the 4000 characters on the
    // leading blanks and keep only 3996 of the body.
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, "  \t\n" + body + " \r\n ", {}, storedAt));
    EXPECT_EQ (parseRecord (onlyRecordIn (temp.folder))["text"].toString(), body.substring (0, 4000));
}

TEST (FeedbackFiles, SevenDayRuleHoldsAtItsBoundAndForAbsurdValues)
{
    // The extremes catch arithmetic that overflows. Adding seven days to maxMs - 10 does not fit
    // in 64 bits, and neither does minMs minus firstRun; both cases must still give none.
    constexpr auto maxMs = std::numeric_limits<juce::int64>::max();
    constexpr auto minMs = std::numeric_limits<juce::int64>::min();
    struct Case { juce::int64 firstRunMs; bool done; juce::int64 now; FeedbackStage expected; };
    const Case cases[] = {
        { firstRun, false, 1766397599999, FeedbackStage::none },
        { firstRun, false, 1766397600000, FeedbackStage::day7 },
        { firstRun, true, 1766397600000, FeedbackStage::none },
        { 0, false, maxMs, FeedbackStage::none },
        { -5, false, maxMs, FeedbackStage::none },
        { minMs, false, maxMs, FeedbackStage::none },
        { maxMs, false, maxMs, FeedbackStage::none },
        { maxMs - 10, false, minMs, FeedbackStage::none },
        { 1, false, maxMs, FeedbackStage::day7 },
        { firstRun, false, minMs, FeedbackStage::none },
    };

    // The bound is inclusive: firstRun plus 604,800,000 ms is 1766397600000, which gives day7,
    // while one millisecond less gives none. A first run of zero or below never falls due, however
    // late it is, but a first run of 1 does.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.firstRunMs) + " at " + juce::String (c.now));
        EXPECT_EQ (decideFeedbackStage ({ "id", c.firstRunMs, c.done }, c.now), c.expected);
    }
}

// Numbers too large for 64 bits are pinned to the nearest limit instead of being converted
// blindly, and a value that is not a number reads as 0.
TEST (FeedbackFiles, StoredTimesOfAnySizeAreReadWithoutOverflow)
{
    struct Case { const char* stored; juce::int64 expected; };
    const Case cases[] = {
        { "1765792800000", firstRun },
        { "9223372036854775807", std::numeric_limits<juce::int64>::max() },
        { "1e300", std::numeric_limits<juce::int64>::max() },
        { "-1e300", std::numeric_limits<juce::int64>::min() },
        { "\"soon\"", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        TempFolder temp;
        // day7Done is left out on purpose of the check below: a state without it must count as not
        // done.
        writeBytes (getStateFile (temp.folder), std::string ("{\"installId\": \"x\", \"firstRunMs\": ") + c.stored + "}");
        const auto state = loadState (temp.folder);
        EXPECT_EQ (state.firstRunMs, c.expected);
        // The upper limit lies after storedAt, and the lower limit and 0 are not valid first runs,
        // so only the ordinary value is due.
        EXPECT_EQ (decideFeedbackStage (state, storedAt), c.expected == firstRun ? FeedbackStage::day7 : FeedbackStage::none);
    }
}

// Blanks between letters do not count: a to i makes nine and fails, and adding j passes.
// Characters are counted, not bytes, so nine accented letters are too few although they take 18
// bytes.
TEST (FeedbackFiles, EnoughTextMeansTenNonBlankCharacters)
{
    struct Case { const char* text; bool expected; };
    const Case cases[] = {
        { "", false },
        { " \t\r\n ", false },
        { "  a b\tc\nd\re  f g h i \n\n", false },
        { "  a b\tc\nd\re  f g h i j \n\n", true },
        { "abcdefghij", true },
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false },
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (hasEnoughText (juce::String::fromUTF8 (c.text)), c.expected);
    }

    EXPECT_STREQ (feedbackStageName (FeedbackStage::none), "none");
    EXPECT_STREQ (feedbackStageName (FeedbackStage::day7), "day7");
    // A value outside the enum must still give a usable name.
    EXPECT_STREQ (feedbackStageName ((FeedbackStage) 7), "none");
}

// Covers an empty file, valid JSON of the wrong type and JSON that breaks off. Such content can be
// read but holds no state, so it may be replaced, unlike a file that cannot be read at all.
TEST (FeedbackFiles, StateThatIsNotAnObjectLoadsEmptyAndIsReplaced)
{
    for (const auto* content : { "", "[]", "42", "\"x\"", "{broken", "{\"installId\": [1]" })
    {
        SCOPED_TRACE (content);
        TempFolder temp;
        writeBytes (getStateFile (temp.folder), content);

        const auto loaded = loadState (temp.folder);
        EXPECT_TRUE (loaded.installId.isEmpty());
        EXPECT_EQ (loaded.firstRunMs, 0);
        EXPECT_FALSE (loaded.day7Done);

        const auto created = loadOrCreateState (temp.folder, storedAt);
        EXPECT_TRUE (isDashedUuid (created.installId));
        EXPECT_EQ (created.firstRunMs, storedAt);
        // Reading the file again proves that the new state was saved and not just returned.
        EXPECT_EQ (loadState (temp.folder).installId, created.installId);
    }
}

TEST (FeedbackFiles, StateWithAByteOrderMarkIsReadAndKept)
{
    // The two halves are split around the id so that each case can insert its own bytes. Both are
    // plain ASCII, which is why the UTF-16 variant can widen them one char at a time.
    const std::string before = "{\"installId\": \"", after = "\", \"firstRunMs\": 1765792800000, \"day7Done\": true}";
    const auto stateText = [&] (const std::string& installId) { return before + installId + after; };
    const auto utf16StateText = [&] (const std::u16string& installId) {
        return std::u16string (before.begin(), before.end()) + installId + std::u16string (after.begin(), after.end());
    };
    const auto emojiId = juce::String::fromUTF8 ("id-\xc3\xa9-\xf0\x9f\x98\x80");
    const auto plain = stateText (emojiId.toStdString());
    // A high surrogate is followed by U+FF01, which is no low surrogate although it is numerically
    // above that range, and then come two low surrogates without a high one. Each lone surrogate
    // must turn into one U+FFFD, and U+FF01 must survive.
    const auto loneSurrogates = utf16StateText (u"id-\xd83d\xff01-\xdc00\xdc00");
    const auto loneSurrogatesRead = juce::String::fromUTF8 ("id-\xef\xbf\xbd\xef\xbc\x81-\xef\xbf\xbd\xef\xbf\xbd");

    struct Case { const char* encoding; std::string bytes; juce::String installId; };
    const Case cases[] = {
        { "UTF-8", plain, emojiId },
        { "UTF-8 with a byte-order mark", utf8ByteOrderMark + plain, emojiId },
        { "UTF-16 LE", utf16WithByteOrderMark (plain, false), emojiId },
        { "UTF-16 BE", utf16WithByteOrderMark (plain, true), emojiId },
        // Not UTF-8, so read as Windows-1252.
        { "invalid UTF-8", stateText ("id-\xe9-\x80"), juce::String::fromUTF8 ("id-\xc3\xa9-\xe2\x82\xac") },
        // Taken for UTF-8 by JUCE but not well-formed: each sequence is one U+FFFD.
        { "overlong UTF-8 forms", stateText ("id-\xc1\x81-\xf0\x80\x81\x81-"), juce::String::fromUTF8 ("id-\xef\xbf\xbd-\xef\xbf\xbd-") },
        { "UTF-16 LE, lone surrogates", utf16WithByteOrderMark (loneSurrogates, false), loneSurrogatesRead },
        { "UTF-16 BE, lone surrogates", utf16WithByteOrderMark (loneSurrogates, true), loneSurrogatesRead },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        TempFolder temp;
        writeBytes (getStateFile (temp.folder), c.bytes);

        const auto loaded = loadState (temp.folder);
        EXPECT_EQ (loaded.installId, c.installId);
        // Whatever the file held, the id in memory must be valid UTF-8, since it is copied into
        // the JSON of later records.
        EXPECT_TRUE (isWellFormedUtf8 (loaded.installId.toStdString()));
        EXPECT_EQ (loaded.firstRunMs, firstRun);
        EXPECT_TRUE (loaded.day7Done);

        // The state is complete, so nothing needs saving. The file must keep its bytes, including
        // its original encoding and byte-order mark, and an id that is not a UUID is kept too.
        const auto kept = loadOrCreateState (temp.folder, storedAt);
        EXPECT_EQ (kept.installId, c.installId);
        EXPECT_EQ (kept.firstRunMs, firstRun);
        EXPECT_EQ (fileBytes (getStateFile (temp.folder)), c.bytes);
    }
}

TEST (FeedbackFiles, InstallStateIsCreatedOnceAndCompletedWhenPartial)
{
    TempFolder temp;
    // The nested folder does not exist yet: loading from it gives an empty state, and
    // loadOrCreateState has to create the whole path.
    const auto folder = temp / "Quorvel/Kestrine Vesk Beta";
    EXPECT_TRUE (loadState (folder).installId.isEmpty());

    const auto created = loadOrCreateState (folder, firstRun);
    EXPECT_TRUE (isDashedUuid (created.installId));
    EXPECT_EQ (created.firstRunMs, firstRun);
    EXPECT_FALSE (created.day7Done);

    const auto before = fileBytes (getStateFile (folder));
    const auto modified = getStateFile (folder).getLastModificationTime();
    // Comparing bytes would miss a rewrite with the same content. The pause lets such a rewrite
    // show up as a later modification time.
    juce::Thread::sleep (20);
    const auto again = loadOrCreateState (folder, storedAt);
    EXPECT_EQ (again.installId, created.installId);
    EXPECT_EQ (again.firstRunMs, firstRun);
    EXPECT_EQ (fileBytes (getStateFile (folder)), before);
    EXPECT_EQ (getStateFile (folder).getLastModificationTime(), modified);

    // Only the missing part is filled in: a first run of 0 becomes the current time, while the id
    // and the done flag stay.
    ASSERT_TRUE (saveState (folder, { workedInstallId, 0, true }));
    const auto completed = loadOrCreateState (folder, storedAt);
    EXPECT_EQ (completed.installId, workedInstallId);
    EXPECT_EQ (completed.firstRunMs, storedAt);
    EXPECT_TRUE (completed.day7Done);
    EXPECT_EQ (loadState (folder).firstRunMs, storedAt);

    // The reverse case: an empty id is replaced, and the earlier first run is kept so that the
    // seven days do not start again.
    ASSERT_TRUE (saveState (folder, { "", firstRun, false }));
    const auto newId = loadOrCreateState (folder, storedAt);
    EXPECT_TRUE (isDashedUuid (newId.installId));
    EXPECT_EQ (newId.firstRunMs, firstRun);
}

TEST (FeedbackFiles, RefusedStoreTouchesNoFile)
{
    TempFolder temp;
    const auto folder = temp / "feedback";
    EXPECT_FALSE (storeFeedback (folder, FeedbackStage::none, workedText, {}, storedAt));
    // Nine characters remain once the blanks are ignored, one short of the minimum.
    EXPECT_FALSE (storeFeedback (folder, FeedbackStage::day7, "  123456789  \n", {}, storedAt));
    // The refusal has to come before any directory is created.
    EXPECT_FALSE (folder.exists());
}

// With no state saved beforehand, the store makes one whose first run is the time of storing, so
// both times in the record are equal. It succeeds although seven days have not passed:
// storeFeedback leaves that rule to decideFeedbackStage.
TEST (FeedbackFiles, StoreCreatesAMissingInstallStateOnTheWay)
{
    TempFolder temp;
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, {}, storedAt));

    const auto state = loadState (temp.folder);
    EXPECT_TRUE (isDashedUuid (state.installId));
    EXPECT_EQ (state.firstRunMs, storedAt);
    EXPECT_TRUE (state.day7Done);

    const auto record = parseRecord (onlyRecordIn (temp.folder));
    EXPECT_EQ (record["installId"].toString(), state.installId);
    EXPECT_EQ (record["firstRunAt"].toString(), record["createdAt"].toString());
}

TEST (FeedbackFiles, ExtrasFollowTheOwnKeysAndNeverReplaceThem)
{
    TempFolder temp;
    ASSERT_TRUE (saveState (temp.folder, workedState()));

    // id and text collide with the record's own keys and must be dropped, while host and os are
    // appended in the order given.
    auto* extras = new juce::DynamicObject();
    extras->setProperty ("host", "Some Host");
    extras->setProperty ("id", "not-the-id");
    extras->setProperty ("text", "not the text");
    extras->setProperty ("os", "Some OS");
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, juce::var (extras), storedAt));

    const auto file = onlyRecordIn (temp.folder);
    const auto record = parseRecord (file);
    // Stops the test here if there is no single valid record, because getDynamicObject() would
    // return null and be dereferenced below.
    ASSERT_TRUE (record.isObject()) << "exactly one record, holding an object";
    const auto& properties = record.getDynamicObject()->getProperties();
    juce::StringArray keys;

    for (const auto& p : properties)
        keys.add (p.name.toString());

    EXPECT_EQ (keys.joinIntoString (","), "id,installId,stage,text,createdAt,firstRunAt,host,os");
    EXPECT_EQ (record["id"].toString(), file.getFileNameWithoutExtension());
    EXPECT_EQ (record["text"].toString(), workedText);

    // Extras that are void, a string or an array are ignored without failing the store, which
    // leaves just the six own keys.
    for (const auto& notAnObject : { juce::var(), juce::var ("plugin"), juce::var (juce::Array<juce::var> { 1, 2 }) })
    {
        TempFolder other;
        ASSERT_TRUE (storeFeedback (other.folder, FeedbackStage::day7, workedText, notAnObject, storedAt));
        const auto otherRecord = parseRecord (onlyRecordIn (other.folder));
        ASSERT_TRUE (otherRecord.isObject());
        EXPECT_EQ (otherRecord.getDynamicObject()->getProperties().size(), 6);
    }
}

TEST (FeedbackFiles, EveryRecordGetsItsOwnId)
{
    TempFolder temp;
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, {}, storedAt));
    // The first store has already marked day7 as done, yet a second one is accepted and must add a
    // file instead of replacing the first.
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, {}, storedAt + 1));

    const auto records = listOutbox (temp.folder);
    ASSERT_EQ (records.size(), 2);
    EXPECT_NE (records[0].getFileName(), records[1].getFileName());

    for (const auto& f : records)
        EXPECT_EQ (parseRecord (f)["id"].toString() + ".json", f.getFileName());
}

TEST (FeedbackFiles, RecordThatCannotBeWrittenReportsFailureAndLeavesTheStageOpen)
{
    TempFolder temp;
    ASSERT_TRUE (saveState (temp.folder, workedState()));
    // A plain file in the outbox's place stops the directory from being created, and does so even
    // when the tests run as root.
    writeBytes (getOutboxFolder (temp.folder), "a file where the outbox should be");

    EXPECT_FALSE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, {}, storedAt));
    // The stage may count as done only when its record has been stored. Otherwise the feedback
    // would be lost and the user not asked again.
    EXPECT_FALSE (loadState (temp.folder).day7Done);
    EXPECT_EQ (decideFeedbackStage (loadState (temp.folder), storedAt), FeedbackStage::day7);
    EXPECT_TRUE (hiddenFilesIn (temp.folder).isEmpty());
}

TEST (FeedbackFiles, FailedWriteLeavesTargetAndNoTemporaryFile)
{
    TempFolder temp;
    const auto target = temp / "target.json";
    // Creating the child also creates target.json as a directory. Since it is not empty, a rename
    // cannot replace it, so the write fails at its last step, when a temporary file could be left
    // behind.
    target.getChildFile ("keep").create();

    EXPECT_FALSE (replaceFileAtomically (target, "{}"));
    EXPECT_TRUE (target.getChildFile ("keep").existsAsFile());
    EXPECT_TRUE (hiddenFilesIn (temp.folder).isEmpty());

    // Here the folder itself is a plain file, so nothing can be created beneath it, and its
    // content must survive both calls.
    writeBytes (temp / "a-file", "x");
    EXPECT_FALSE (saveState (temp / "a-file", workedState()));
    EXPECT_FALSE (storeFeedback (temp / "a-file", FeedbackStage::day7, workedText, {}, storedAt));
    EXPECT_EQ (fileBytes (temp / "a-file"), "x");
}

#if JUCE_LINUX
// A file that exists but fails to read (as root, permissions cannot make one).
static void makeUnreadable (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // Reading this file from the start fails because address 0 is not mapped, whatever rights the
    // process has.
    ASSERT_TRUE (juce::File ("/proc/self/mem").createSymbolicLink (file, true));
}

TEST (FeedbackFiles, UnreadableStateIsNeverOverwritten)
{
    TempFolder temp;
    makeUnreadable (getStateFile (temp.folder));

    EXPECT_FALSE (saveState (temp.folder, workedState()));
    // The returned state does not matter here; the call must simply not write a new file over one
    // it could not read.
    loadOrCreateState (temp.folder, storedAt);
    EXPECT_FALSE (storeFeedback (temp.folder, FeedbackStage::day7, workedText, {}, storedAt));

    // Replacing the file would have swapped the link for a regular file, so a remaining link shows
    // that nothing was written.
    EXPECT_TRUE (getStateFile (temp.folder).isSymbolicLink());
    EXPECT_FALSE (getOutboxFolder (temp.folder).exists());
}
#endif

TEST (FeedbackFiles, NoApplicationDataFolderMeansNoFilesAnywhere)
{
    // A default File has an empty path, and joining a child name to that could end up at the root
    // of the file system.
    const juce::File none;
    ASSERT_EQ (feedbackFolderIn (none), none);

    EXPECT_TRUE (loadState (none).installId.isEmpty());
    EXPECT_FALSE (saveState (none, workedState()));
    // The caller still gets a usable id, but it lives in memory only.
    EXPECT_TRUE (isDashedUuid (loadOrCreateState (none, storedAt).installId));
    EXPECT_FALSE (storeFeedback (none, FeedbackStage::day7, workedText, workedExtras(), storedAt));
    EXPECT_TRUE (listOutbox (none).isEmpty());
    // With no folder there are no records to send, so the count is 0.
    EXPECT_EQ (sendOutbox (none, "http://127.0.0.1:9/api/feedback", {}), 0);

    // These are the places where files would appear if the empty path were treated as the root.
    for (const auto* path : { "/state.json", "/outbox", "/Quorvel" })
        EXPECT_FALSE (juce::File (path).exists()) << path;
}

TEST (FeedbackFiles, FeedbackFolderLivesUnderTheUsersApplicationData)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                              .getChildFile (".config/Quorvel/Kestrine Vesk Beta");
    EXPECT_EQ (defaultFeedbackFolder(), expected);
    // Guards against tests writing into the real folder; it fails if the home directory in use
    // already holds one.
    EXPECT_FALSE (expected.exists());

    // JUCE has to be initialised before the processor is built and must outlive it, which the
    // order of declaration ensures.
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    EXPECT_EQ (processor.getFeedbackFolder(), expected);

    TempFolder temp;
    // Setting this member overrides the default location, so a processor can be pointed at a
    // temporary folder.
    processor.feedbackFolder = temp.folder;
    EXPECT_EQ (processor.getFeedbackFolder(), temp.folder);
}
