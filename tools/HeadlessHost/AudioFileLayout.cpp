#include "AudioFileLayout.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    constexpr juce::uint32 largestSize = 0xffffffff;

    juce::uint32 readId (juce::InputStream& in) { return (juce::uint32) in.readInt(); }
    bool isId (juce::uint32 id, const char* name) { return id == juce::ByteOrder::littleEndianInt (name); }
    bool isLeftOpen (juce::int64 size) { return size == 0 || size == largestSize; }
    juce::uint32 asSize (juce::int64 bytes) { return (juce::uint32) juce::jmin (bytes, (juce::int64) largestSize); }

    class OpenSizesFilledIn : public juce::InputStream
    {
    public:
        OpenSizesFilledIn (std::unique_ptr<juce::InputStream> sourceToUse, std::vector<AudioFileLayout::OpenSize> sizesToUse)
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
                for (int i = 0; i < 4; ++i)
                    if (const auto at = size.offset + i - start; juce::isPositiveAndBelow (at, (juce::int64) count))
                        static_cast<char*> (destination)[at] = (char) (size.value >> (8 * i));
            return count;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::vector<AudioFileLayout::OpenSize> sizes;
    };
}

std::optional<AudioFileLayout> readAudioFileLayout (juce::InputStream& in)
{
    const auto container = readId (in);
    const bool aiff = isId (container, "FORM"), rf64 = isId (container, "RF64");
    const auto readSize = [&in, aiff] { return (juce::uint32) (aiff ? in.readIntBigEndian() : in.readInt()); };
    const auto containerSize = readSize();
    const auto form = readId (in);
    const bool wav = (rf64 || isId (container, "RIFF")) && isId (form, "WAVE");
    if (! wav && ! (aiff && (isId (form, "AIFF") || isId (form, "AIFC"))))
        return std::nullopt;

    const auto fileSize = in.getTotalLength();
    AudioFileLayout layout;
    layout.formatName = aiff ? juce::AiffAudioFormat().getFormatName() : juce::WavAudioFormat().getFormatName();
    if (wav && ! rf64 && isLeftOpen (containerSize))
        layout.openSizes.push_back ({ 4, asSize (fileSize - 8) });

    juce::int64 riffSize = containerSize; // RF64 keeps its own in ds64
    juce::int64 rf64DataSize = 0;
    std::optional<juce::int64> commBytes; // the frames an AIFF file's COMM chunk counts, in bytes
    while (in.getPosition() + 8 <= fileSize)
    {
        const auto id = readId (in);
        const auto size = readSize();
        const auto start = in.getPosition();

        if (rf64 && isId (id, "ds64"))
        {
            riffSize = in.readInt64();
            rf64DataSize = in.readInt64();
        }
        else if (wav && isId (id, "data"))
        {
            layout.audioStart = start;
            layout.heldBytes = fileSize - start;
            // In RF64 a data size of FFFFFFFF points to the one in ds64.
            const auto declared = rf64 && size == largestSize ? rf64DataSize : (juce::int64) size;
            // A data size of 0 stands for "to the end" only in a file that was streamed whole: its
            // RIFF size is open too, or ends where the audio starts. Anywhere else the chunk is empty.
            const bool streamed = isLeftOpen (riffSize) || riffSize + 8 == start;
            const bool leftOpen = (! rf64 && size == largestSize) || (declared <= 0 && streamed);
            layout.declaredBytes = leftOpen ? layout.heldBytes : juce::jmax ((juce::int64) 0, declared);
            if (leftOpen && ! rf64)
                layout.openSizes.push_back ({ start - 4, asSize (layout.heldBytes) });
            return layout;
        }
        else if (aiff && isId (id, "COMM"))
        {
            const auto channels = (juce::int64) in.readShortBigEndian();
            const auto frames = (juce::int64) (juce::uint32) in.readIntBigEndian();
            commBytes = frames * (channels * in.readShortBigEndian() / 8);
        }
        else if (aiff && isId (id, "SSND"))
        {
            const auto offset = (juce::uint32) in.readIntBigEndian();
            layout.audioStart = start + 8 + offset;
            layout.declaredBytes = (juce::int64) size - 8 - offset;
            layout.heldBytes = juce::jmax ((juce::int64) 0, fileSize - layout.audioStart);
        }
        in.setPosition (start + size + (size & 1));
    }
    // An AIFF file's frame count (COMM) may come after its sound data and may be the smaller.
    if (aiff && layout.audioStart > 0 && commBytes)
    {
        layout.declaredBytes = juce::jmin (layout.declaredBytes, *commBytes);
        return layout;
    }
    return std::nullopt;
}

std::unique_ptr<juce::InputStream> withOpenSizesFilledIn (std::unique_ptr<juce::InputStream> source, const AudioFileLayout& layout)
{
    if (layout.openSizes.empty())
        return source;
    return std::make_unique<OpenSizesFilledIn> (std::move (source), layout.openSizes);
}
