#include "AudioFileLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    using SizeToFillIn = AudioFileLayout::SizeToFillIn;

    constexpr juce::uint32 largestSize = 0xffffffff;
    // JUCE's AIFF reader takes the FORM size and the frame count as signed 32-bit numbers.
    constexpr juce::int64 largestSignedSize = 0x7fffffff;

    juce::uint32 readId (juce::InputStream& in) { return (juce::uint32) in.readInt(); }
    bool isId (juce::uint32 id, const char* name) { return id == juce::ByteOrder::littleEndianInt (name); }
    bool isLeftOpen (juce::int64 size) { return size == 0 || size == largestSize; }
    juce::uint32 asSize (juce::int64 bytes) { return (juce::uint32) juce::jmin (bytes, (juce::int64) largestSize); }

    // Writing into a pipe, sox and arecord declare a length of their own in a header that is
    // otherwise whole: its container ends with that much audio. sox declares the most whole
    // frames within 7FFFF000 bytes (WAV) or 7F000000 (AIFF), arecord 80000000 bytes.
    bool isWholeFramesWithin (juce::int64 bytes, juce::int64 limit, juce::int64 frameBytes)
    {
        return frameBytes > 0 && bytes == limit / frameBytes * frameBytes;
    }

    bool isWavLengthUnknown (juce::int64 dataBytes, juce::int64 frameBytes)
    {
        return dataBytes == 0x80000000 || isWholeFramesWithin (dataBytes, 0x7ffff000, frameBytes);
    }

    bool isAiffLengthUnknown (juce::int64 soundBytes, juce::int64 frameBytes)
    {
        return isWholeFramesWithin (soundBytes, 0x7f000000, frameBytes);
    }

    // What the walk through the chunks has found so far.
    struct Header
    {
        bool aiff = false, rf64 = false;
        juce::int64 fileSize = 0;
        juce::int64 containerSize = 0; // RF64 keeps its own in ds64
        juce::int64 ds64Start = 0, rf64DataSize = 0;
        juce::int64 frameBytes = 0;
        juce::int64 commFramesAt = 0, commFrames = 0;
        juce::int64 soundStart = 0, soundSize = 0; // of the SSND chunk

        bool isStreamed() const { return isLeftOpen (containerSize); }
        juce::int64 containerEnd() const { return containerSize + 8; }
        bool isSoundLeftOpen() const { return isStreamed() && isLeftOpen (soundSize); }

        // Whether the container ends with a chunk that ends at `chunkEnd`, its pad byte counted
        // or not (sox counts it in WAV, not in AIFF).
        bool endsWith (juce::int64 chunkEnd) const
        {
            return containerEnd() == chunkEnd || containerEnd() == chunkEnd + (chunkEnd & 1);
        }
    };

    void fillInWavContainerSize (AudioFileLayout& layout, const Header& header)
    {
        if (! header.isStreamed())
            return;
        const auto size = header.fileSize - 8;
        layout.sizesToFillIn.push_back (header.rf64 ? SizeToFillIn { header.ds64Start, (juce::uint64) size, 8 }
                                                    : SizeToFillIn { 4, asSize (size) });
    }

    // A size left open is filled in; one above 7FFFFFFF, open or written, reaches that reader as
    // 7FFFFFFF, and the layout keeps the whole length.
    void fillInAiffSignedSize (AudioFileLayout& layout, juce::int64 offset, juce::int64 value, bool leftOpen)
    {
        if (leftOpen || value > largestSignedSize)
            layout.sizesToFillIn.push_back ({ offset, (juce::uint64) juce::jmin (value, largestSignedSize), 4, true });
    }

    AudioFileLayout wavLayout (const Header& header, juce::int64 start, juce::uint32 size, AudioFileLayout layout)
    {
        layout.audioStart = start;
        layout.heldBytes = header.fileSize - start;
        // In RF64 a data size of FFFFFFFF points to the one in ds64.
        const auto declared = header.rf64 && size == largestSize ? header.rf64DataSize : (juce::int64) size;
        // A data size of 0 stands for "to the end" only in a file that was streamed whole: its
        // RIFF size is open too, or ends where the audio starts. Anywhere else the chunk is empty.
        const bool streamed = header.isStreamed() || header.containerEnd() == start;
        const bool lengthUnknown = ! header.rf64 && header.endsWith (start + declared)
                                && isWavLengthUnknown (declared, header.frameBytes);
        const bool leftOpen = (! header.rf64 && size == largestSize) || (declared <= 0 && streamed) || lengthUnknown;
        layout.declaredBytes = leftOpen ? layout.heldBytes : juce::jmax ((juce::int64) 0, declared);
        fillInWavContainerSize (layout, header);
        if (leftOpen)
            layout.sizesToFillIn.push_back (header.rf64 ? SizeToFillIn { header.ds64Start + 8, (juce::uint64) layout.heldBytes, 8 }
                                                        : SizeToFillIn { start - 4, asSize (layout.heldBytes) });
        return layout;
    }

    // The sound's size and the frame count (COMM) both declare the length; the smaller counts.
    AudioFileLayout aiffLayout (const Header& header, AudioFileLayout layout)
    {
        const auto soundEnd = header.soundStart + header.soundSize;
        const auto soundBytes = soundEnd - layout.audioStart;
        const auto commBytes = header.commFrames * header.frameBytes;
        const bool lengthUnknown = header.endsWith (soundEnd) && commBytes == soundBytes
                                && isAiffLengthUnknown (soundBytes, header.frameBytes);
        const bool soundLeftOpen = lengthUnknown || header.isSoundLeftOpen();
        const bool framesLeftOpen = lengthUnknown || (header.isStreamed() && isLeftOpen (header.commFrames));
        layout.declaredBytes = juce::jmin (soundLeftOpen ? layout.heldBytes : soundBytes,
                                           framesLeftOpen ? layout.heldBytes : commBytes);
        fillInAiffSignedSize (layout, 4, header.isStreamed() ? header.fileSize - 8 : header.containerSize, header.isStreamed());
        if (header.frameBytes > 0)
            fillInAiffSignedSize (layout, header.commFramesAt,
                                  framesLeftOpen ? layout.heldBytes / header.frameBytes : header.commFrames, framesLeftOpen);
        if (soundLeftOpen) // JUCE reads this size as unsigned
            layout.sizesToFillIn.push_back ({ header.soundStart - 4, asSize (header.fileSize - header.soundStart), 4, true });
        return layout;
    }

    class SizesFilledIn : public juce::InputStream
    {
    public:
        SizesFilledIn (std::unique_ptr<juce::InputStream> sourceToUse, std::vector<SizeToFillIn> sizesToUse)
            : source (std::move (sourceToUse)), sizes (std::move (sizesToUse))
        {
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int bytes) override
        {
            const auto start = source->getPosition();
            const auto count = source->read (destination, bytes);
            for (const auto& size : sizes)
                for (int i = 0; i < size.bytes; ++i)
                    if (const auto at = size.offset + i - start; juce::isPositiveAndBelow (at, (juce::int64) count))
                        static_cast<char*> (destination)[at] = byteOf (size, i);
            return count;
        }

    private:
        static char byteOf (const SizeToFillIn& size, int i)
        {
            return (char) (size.value >> (8 * (size.bigEndian ? size.bytes - 1 - i : i)));
        }

        std::unique_ptr<juce::InputStream> source;
        std::vector<SizeToFillIn> sizes;
    };
}

std::optional<AudioFileLayout> readAudioFileLayout (juce::InputStream& in)
{
    Header header;
    const auto container = readId (in);
    header.aiff = isId (container, "FORM");
    header.rf64 = isId (container, "RF64");
    const auto readSize = [&in, aiff = header.aiff] { return (juce::uint32) (aiff ? in.readIntBigEndian() : in.readInt()); };
    header.containerSize = readSize();
    const auto form = readId (in);
    const bool wav = (header.rf64 || isId (container, "RIFF")) && isId (form, "WAVE");
    if (! wav && ! (header.aiff && (isId (form, "AIFF") || isId (form, "AIFC"))))
        return std::nullopt;

    header.fileSize = in.getTotalLength();
    AudioFileLayout layout;
    layout.formatName = header.aiff ? juce::AiffAudioFormat().getFormatName() : juce::WavAudioFormat().getFormatName();
    while (in.getPosition() + 8 <= header.fileSize)
    {
        const auto id = readId (in);
        const auto size = readSize();
        const auto start = in.getPosition();

        if (header.rf64 && isId (id, "ds64"))
        {
            header.ds64Start = start;
            header.containerSize = in.readInt64();
            header.rf64DataSize = in.readInt64();
        }
        else if (wav && isId (id, "fmt "))
        {
            in.skipNextBytes (12); // to the block alignment
            header.frameBytes = (juce::uint16) in.readShort();
        }
        else if (wav && isId (id, "data"))
        {
            if (header.rf64 && header.ds64Start == 0)
                return std::nullopt; // RF64 keeps its sizes in a ds64 chunk
            return wavLayout (header, start, size, std::move (layout));
        }
        else if (header.aiff && isId (id, "COMM"))
        {
            const auto channels = (juce::int64) in.readShortBigEndian();
            header.commFramesAt = in.getPosition();
            header.commFrames = (juce::uint32) in.readIntBigEndian();
            header.frameBytes = channels * in.readShortBigEndian() / 8;
        }
        else if (header.aiff && isId (id, "SSND"))
        {
            header.soundStart = start;
            header.soundSize = size;
            layout.audioStart = start + 8 + (juce::uint32) in.readIntBigEndian();
            layout.heldBytes = juce::jmax ((juce::int64) 0, header.fileSize - layout.audioStart);
            if (header.isSoundLeftOpen())
                break; // the sound runs to the end of the file
        }
        in.setPosition (start + size + (size & 1));
    }
    // An AIFF file's frame count (COMM) may come after its sound data.
    if (header.aiff && layout.audioStart > 0 && header.commFramesAt > 0)
        return aiffLayout (header, std::move (layout));
    return std::nullopt;
}

std::unique_ptr<juce::InputStream> withSizesFilledIn (std::unique_ptr<juce::InputStream> source, const AudioFileLayout& layout)
{
    if (layout.sizesToFillIn.empty())
        return source;
    return std::make_unique<SizesFilledIn> (std::move (source), layout.sizesToFillIn);
}
