#pragma once

#include <juce_core/juce_core.h>

// What feedback is due.
enum class FeedbackStage : int
{
    none = 0,
    day7 = 1
};

// The install state kept in "state.json". The empty state means "not yet created".
struct FeedbackState
{
    juce::String installId;      // dashed Uuid; empty: not yet created
    juce::int64 firstRunMs = 0;  // first editor opening, ms since 1970; 0 or less: not yet set
    bool day7Done = false;       // the day-7 feedback has been stored
};

inline constexpr juce::int64 day7DelayMs = 7 * 86400000LL;
inline constexpr int maxFeedbackTextLength = 4000;
inline constexpr int minFeedbackTextCharacters = 10;

// The per-user feedback folder: <application data>/<maker>/<plug-in> Beta. Nothing is created.
// Without an application-data folder it is juce::File(), which every function below treats as
// "no folder": nothing is read or written and the results are empty or false.
juce::File defaultFeedbackFolder();
juce::File feedbackFolderIn (const juce::File& applicationDataFolder);

juce::File getStateFile (const juce::File& folder);
juce::File getOutboxFolder (const juce::File& folder);

FeedbackState loadState (const juce::File& folder);
bool saveState (const juce::File& folder, const FeedbackState& state);
FeedbackState loadOrCreateState (const juce::File& folder, juce::int64 nowMs);

FeedbackStage decideFeedbackStage (const FeedbackState& state, juce::int64 nowMs);
const char* feedbackStageName (FeedbackStage stage);
bool hasEnoughText (const juce::String& text);

// Stores the text as a new outbox record and marks the stage as done. False when the call was
// refused or nothing was stored; the stage is then left open so the user can be asked again.
bool storeFeedback (const juce::File& folder, FeedbackStage stage, const juce::String& text,
                    const juce::var& extras, juce::int64 nowMs);

// Reads a whole file; false when it is missing or cannot be read.
bool readWholeFile (const juce::File& file, juce::MemoryBlock& content);

// Reads a file's text as juce::File::loadFileAsString decodes it: UTF-16 behind its byte-order
// mark, else UTF-8 (a byte-order mark skipped) or, for bytes that are not UTF-8, Windows-1252.
// Unlike JUCE it keeps UTF-16 surrogate pairs whole and reads every sequence that is not
// well-formed (an overlong form, a lone surrogate) as one U+FFFD, so the text always makes
// well-formed UTF-8. False when the file is missing or cannot be read, which is not the same
// as an empty file.
bool readTextFile (const juce::File& file, juce::String& text);

// The text's UTF-8 exactly as the string holds it, without the terminating zero.
juce::MemoryBlock utf8Bytes (const juce::String& text);

// Replaces the target through a hidden temporary file beside it that is written, flushed and
// checked first; on any failure the target is untouched and no temporary file is left.
bool replaceFileAtomically (const juce::File& target, const juce::String& text);
