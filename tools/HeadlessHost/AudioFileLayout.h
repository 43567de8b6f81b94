#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// Where the audio of a WAV or AIFF file lies, as its chunks say and as the file really is. A
// writer that streams into a pipe cannot go back to fill in its sizes: it leaves them at 0 or
// FFFFFFFF, or at a length of its own that stands for "unknown"; a recording cut short declares
// more than it holds. Both are read for what the file holds.
struct AudioFileLayout
{
    // A size field left open, or one that JUCE's reader would misread, and what to give it instead.
    struct SizeToFillIn
    {
        juce::int64 offset;
        juce::uint64 value;
        int bytes = 4; // RF64 keeps 8-byte sizes in its ds64 chunk
        bool bigEndian = false;
    };

    juce::String formatName; // of the JUCE format that reads this file
    juce::int64 audioStart = 0;
    juce::int64 declaredBytes = 0; // a size left open declares what the file holds
    juce::int64 heldBytes = 0;
    std::vector<SizeToFillIn> sizesToFillIn;

    juce::int64 bytesToRead() const { return juce::jmin (declaredBytes, heldBytes); }
};

// Walks the chunks of a RIFF or RF64 WAVE, or an AIFF or AIFC file; nothing for other files or
// when the audio chunk cannot be found.
std::optional<AudioFileLayout> readAudioFileLayout (juce::InputStream&);

// The same file with those sizes filled in, so a reader that takes the header at its word finds
// every chunk and stops at the end of the audio.
std::unique_ptr<juce::InputStream> withSizesFilledIn (std::unique_ptr<juce::InputStream>, const AudioFileLayout&);
