/*
 * Tests the headless host's render command, mostly from outside: by its exit code, its output and
 * the files it leaves. The helpers build WAV and AIFF files field by field, so that a header can
 * disagree with the audio behind it. The test for very large AIFF files calls openAudioFile in
 * this process instead of rendering, and the one for interruption starts the host through
 * posix_spawn, because it needs the process ID and the raw wait status. Where samples are
 * compared, Bypass is on, so that the output should equal the input.
 */
#include "IntegrationSupport.h"
#include "Renderer.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    juce::StringArray renderArguments (const juce::File& input, const juce::File& output, juce::StringArray extra = {})
    {
        juce::StringArray arguments { "render", builtBundle().getFullPathName(), input.getFullPathName(), output.getFullPathName() };
        arguments.addArray (extra);
        return arguments;
    }

    constexpr juce::uint32 sizeLeftOpen = 0xffffffff;
    struct SampleFormat
    {
        short channels, bits;
        // One sample for every channel: 6 bytes for 24-bit stereo, 1 for 8-bit mono. The division
        // drops fractions, so two channels of 2 bits give 0.
        juce::uint32 frameBytes() const { return (juce::uint32) (channels * bits / 8); }
    };
    constexpr SampleFormat stereo16 { 2, 16 }, stereo24 { 2, 24 }, mono24 { 1, 24 }, mono8 { 1, 8 };

    // 48 kHz audio with the RIFF and data sizes given, as a streaming writer, a recording cut
    // short or a rare writer leaves them.
    void writeWav (const juce::File& file, juce::uint32 riffSize, juce::uint32 dataSize, const juce::MemoryBlock& pcm,
                   bool dataBeforeFmt = false, SampleFormat format = stereo16)
    {
        // The two chunks are built apart so that either can come first. Between the RIFF size
        // field and the samples lie 4 bytes of WAVE, 24 of fmt and 8 of data header, which is the
        // 36 that callers add to the data size for a truthful RIFF size.
        juce::MemoryOutputStream fmt, data, wav;
        fmt.write ("fmt ", 4);
        fmt.writeInt (16);
        // Format tag 1 is integer PCM.
        fmt.writeShort (1);
        fmt.writeShort (format.channels);
        fmt.writeInt (48000);
        fmt.writeInt (48000 * (int) format.frameBytes());
        fmt.writeShort ((short) format.frameBytes());
        fmt.writeShort (format.bits);
        data.write ("data", 4);
        // The size comes from the caller and is not checked against pcm; the disagreement is what
        // many tests are about.
        data.writeInt ((int) dataSize);
        data << pcm;

        wav.write ("RIFF", 4);
        wav.writeInt ((int) riffSize);
        wav.write ("WAVE", 4);
        wav << (dataBeforeFmt ? data : fmt).getMemoryBlock() << (dataBeforeFmt ? fmt : data).getMemoryBlock();
        ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
    }

    // The same as RF64 streamed into a pipe: its sizes left at FFFFFFFF and its ds64 chunk at zeros.
    void writeStreamedRf64 (const juce::File& file, const juce::MemoryBlock& pcm)
    {
        // Starts from an ordinary WAV and patches it: the first four bytes change and one chunk
        // goes in, while fmt and data stay as they were.
        writeWav (file, sizeLeftOpen, sizeLeftOpen, pcm);
        juce::MemoryBlock wav;
        ASSERT_TRUE (file.loadFileAsData (wav));
        wav.copyFrom ("RF64", 0, 4);
        juce::MemoryOutputStream ds64;
        ds64.write ("ds64", 4);
        // The 28 bytes hold three 64-bit sizes and a 32-bit table length. At zero they give a
        // reader no more help than the FFFFFFFF fields do.
        ds64.writeInt (28);
        ds64.writeRepeatedByte (0, 28);
        // Offset 12 is just behind RIFF, its size and WAVE, since ds64 has to be the first chunk.
        wav.insert (ds64.getData(), ds64.getDataSize(), 12);
        ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));
    }

    // An AIFF header's sizes: of the FORM, of the frames COMM counts and of the SSND chunk.
    struct AiffSizes
    {
        juce::uint32 form, frames, sound;
    };

    // The sizes of a whole header that promises `frames` frames.
    AiffSizes promising (juce::uint32 frames, SampleFormat format = stereo16)
    {
        const auto bytes = frames * format.frameBytes();
        // The 46 is 4 bytes of AIFF, 26 of COMM chunk, 8 of SSND header and 8 of offset and block
        // size; the sound chunk counts those last 8 as well. For 12000 stereo 16-bit frames this
        // gives 48046, 12000 and 48008.
        return { 46 + bytes, frames, 8 + bytes };
    }

    // 48 kHz audio as AIFF, its samples already big-endian, with the header's sizes given.
    void writeAiff (const juce::File& file, AiffSizes sizes, const juce::MemoryBlock& pcm, SampleFormat format = stereo16)
    {
        juce::MemoryOutputStream aiff;
        aiff.write ("FORM", 4);
        aiff.writeIntBigEndian ((int) sizes.form);
        aiff.write ("AIFFCOMM", 8);
        aiff.writeIntBigEndian (18);
        aiff.writeShortBigEndian (format.channels);
        aiff.writeIntBigEndian ((int) sizes.frames);
        aiff.writeShortBigEndian (format.bits);
        // The exponent 0x400e is 15 above the bias of 16383, and the mantissa starts with 0xbb80,
        // which is 48000. The six bytes not listed are zero.
        const unsigned char rate[10] = { 0x40, 0x0e, 0xbb, 0x80 }; // 48000 as an 80-bit float
        aiff.write (rate, sizeof (rate));
        aiff.write ("SSND", 4);
        aiff.writeIntBigEndian ((int) sizes.sound);
        aiff.writeInt64 (0); // offset and block size
        aiff << pcm;
        ASSERT_TRUE (file.replaceWithData (aiff.getData(), aiff.getDataSize()));
    }

    // Random bytes: samples in any integer format, and no window of them like another.
    juce::MemoryBlock noisePcm (juce::int64 frames, SampleFormat format, int seed)
    {
        juce::MemoryBlock pcm ((size_t) frames * format.frameBytes());
        // The seed fixes the bytes, so a failure can be repeated.
        juce::Random (seed).fillBitsRandomly (pcm.getData(), pcm.getSize());
        return pcm;
    }

    juce::AudioBuffer<float> readFrames (juce::AudioFormatReader& reader, juce::int64 start, int count)
    {
        juce::AudioBuffer<float> frames ((int) reader.numChannels, count);
        reader.read (&frames, 0, count, start, true, true);
        return frames;
    }

    // Gives an empty string when the two are equal, else a description of the first mismatch. The
    // shapes are compared first, which keeps the loops inside both buffers, and samples must match
    // exactly, without a tolerance.
    juce::String firstDifference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        if (actual.getNumSamples() != expected.getNumSamples() || actual.getNumChannels() != expected.getNumChannels())
            return juce::String (actual.getNumSamples()) + " frames of " + juce::String (actual.getNumChannels())
                 + " channels, not " + juce::String (expected.getNumSamples()) + " of " + juce::String (expected.getNumChannels());
        for (int ch = 0; ch < expected.getNumChannels(); ++ch)
            for (int i = 0; i < expected.getNumSamples(); ++i)
                if (actual.getSample (ch, i) != expected.getSample (ch, i))
                    return "channel " + juce::String (ch) + " sample " + juce::String (i) + " differs";
        return {};
    }

    // A LIST INFO chunk naming the software that wrote the file, as many writers put after the audio.
    juce::MemoryBlock listChunk()
    {
        juce::MemoryOutputStream list;
        list.write ("LIST", 4);
        // The content is INFO, the ISFT header and 14 bytes of text, which are 13 characters and
        // the closing zero. With its own 8-byte header the whole chunk takes 34 bytes.
        list.writeInt (4 + 8 + 14);
        list.write ("INFOISFT", 8);
        list.writeInt (14);
        list.write ("Lavf60.16.100", 14);
        return list.getMemoryBlock();
    }

    // A tone in 16-bit samples, or wider ones that hold the same 16 bits at their top.
    juce::MemoryBlock tonePcm (int frames, SampleFormat format = stereo16, bool bigEndian = false)
    {
        const auto sampleBytes = format.bits / 8;
        juce::MemoryOutputStream pcm;
        for (int i = 0; i < frames; ++i)
            for (int channel = 0; channel < format.channels; ++channel)
            {
                // Adding the channel number to the phase makes the channels differ, so swapped
                // channels would show. A 24-bit sample is the 16-bit one times 256 and reads back
                // as the same float, which lets one reference serve both widths. The format needs
                // at least 16 bits, or the shift count would be negative.
                const auto sample = (short) (16000.0 * std::sin (0.05 * i + channel)) * (1 << (8 * (sampleBytes - 2)));
                // Picks the byte to write: little-endian starts with the lowest, big-endian with
                // the highest, so a 24-bit sample is shifted by 16, 8 and 0 there.
                for (int b = 0; b < sampleBytes; ++b)
                    pcm.writeByte ((char) (sample >> (8 * (bigEndian ? sampleBytes - 1 - b : b))));
            }
        return pcm.getMemoryBlock();
    }

    // Starts the host with SIGINT and SIGTERM at their default actions, whatever the test runner
    // set, and its output in `log`.
    pid_t startHost (const juce::StringArray& arguments, const juce::File& log)
    {
        std::vector<std::string> words { headlessHost().getFullPathName().toStdString() };
        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());
        // The pointers lead into the strings in words, so they are taken after the last push_back,
        // which could have moved the strings.
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        // posix_spawn finds the end of the arguments by this null.
        argv.push_back (nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init (&files);
        posix_spawn_file_actions_addopen (&files, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Runs in the child after the open above, so stdout and stderr share one file and one
        // write position.
        posix_spawn_file_actions_adddup2 (&files, 1, 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        // An ignored signal stays ignored in a program that is started, so under a runner that
        // ignores SIGINT the host would otherwise never see it.
        sigset_t defaults;
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGINT);
        sigaddset (&defaults, SIGTERM);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        // Without this flag the signal set given above would have no effect.
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

        pid_t pid = 0;
        const auto started = posix_spawn (&pid, argv[0], &files, &attributes, argv.data(), environ);
        posix_spawnattr_destroy (&attributes);
        posix_spawn_file_actions_destroy (&files);
        // Callers must check for 0 before they signal the result: kill with a process ID of 0 goes
        // to the caller's whole process group.
        return started == 0 ? pid : 0;
    }

    // The child's wait status, or nothing if it is still running after `seconds` (it is killed).
    std::optional<int> waitForExit (pid_t pid, double seconds)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
        int status = 0;
        // With WNOHANG the call returns 0 while the child runs, so the loop can look at the
        // deadline between polls.
        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                kill (pid, SIGKILL);
                // Collects the killed child, so that no zombie is left for the rest of the run.
                waitpid (pid, &status, 0);
                return std::nullopt;
            }
            juce::Thread::sleep (10);
        }
        return status;
    }

    // Waits until the render's temporary file has grown past its header: the render is under way.
    bool waitForRenderUnderWay (const juce::File& folder, const juce::String& outputName)
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 30000.0;
        while (juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            // Looks for files such as out_temp*, beside the final output. A megabyte is far more
            // than a header, so audio must have been written.
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, outputName + "_temp*"))
                if (file.getSize() > 1024 * 1024)
                    return true;
            juce::Thread::sleep (10);
        }
        return false;
    }

    juce::String fileNames (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        // A folder listing has no fixed order, so the names are sorted before they are compared as
        // one string.
        names.sort (false);
        return names.joinIntoString (", ");
    }
}

TEST (Render, WritesAFloatWavAsLongAsTheInputAndReportsLevelsAndSpeed)
{
    ScratchFolder scratch;
    struct Case
    {
        int channels;
        int blockSize;
    };
    // The 10000 input frames are 19 blocks of 512 and 272 over in the first case, and exactly 100
    // blocks of 100 in the second.
    for (const auto c : { Case { 1, 512 }, Case { 2, 100 } })
    {
        SCOPED_TRACE (c.channels);
        const auto input = scratch / ("in" + juce::String (c.channels) + ".wav");
        const auto output = scratch / ("out" + juce::String (c.channels) + ".wav");
        writeToneFile (input, c.channels, 44100.0, 10000);

        // Takes stdout alone, as text on stderr mixed into it would break the JSON parsing below.
        const auto run = runHost (renderArguments (input, output, { "--block", juce::String (c.blockSize), "--json" }),
                                  HostOutput::reportOnly);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto report = juce::JSON::parse (run.output);
        EXPECT_EQ ((int) report["channels"], c.channels);
        EXPECT_EQ ((int) report["blockSize"], c.blockSize);
        EXPECT_TRUE (report.hasProperty ("latencySamples"));
        EXPECT_EQ (report["inputPeaks"].size(), c.channels);
        // The tone peaks at half scale, and 20 * log10(0.5) is -6.02.
        EXPECT_EQ (report["inputPeaks"][0].toString(), "-6.02 dBFS");
        EXPECT_EQ (report["outputPeaks"].size(), c.channels);
        EXPECT_GT (report["realTimeFactor"].toString().getDoubleValue(), 0.0);

        const auto written = readWavFile (output);
        EXPECT_EQ (written.sampleRate, 44100.0);
        EXPECT_EQ (written.samples.getNumChannels(), c.channels);
        EXPECT_EQ (written.samples.getNumSamples(), 10000);
    }
}

// The render takes the reported latency off the start, so a bypassed render is the input itself.
TEST (Render, BypassedRenderGivesTheInputBackSampleForSample)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 12000, 1000.0);
    // The expected samples come from the file the host reads, not from the formula behind it.
    const auto input = readWavFile (scratch / "in.wav");

    for (const auto* oversampling : { "4x", "Off" })
    {
        SCOPED_TRACE (oversampling);
        const auto run = runHost (renderArguments (scratch / "in.wav", scratch / "out.wav",
                                                   { "--param", "Bypass=On", "--param", juce::String ("Oversampling=") + oversampling,
                                                     "--json" }),
                                  HostOutput::reportOnly);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // The latency differs between the two runs, 39 and 0 samples, so an output shifted by
        // either amount would fail the comparison below.
        EXPECT_EQ ((int) juce::JSON::parse (run.output)["latencySamples"], juce::String (oversampling) == "4x" ? 39 : 0);

        const auto output = readWavFile (scratch / "out.wav");
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples());
        // Asserting inside the loop stops at the first wrong sample instead of reporting up to
        // 24000 of them.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.samples.getNumSamples(); ++i)
                ASSERT_EQ (output.samples.getSample (ch, i), input.samples.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (Render, ResamplesToTheRequestedRate)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 4800);

    const auto run = runHost (renderArguments (scratch / "in.wav", scratch / "out.wav", { "--rate", "96000" }));
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto written = readWavFile (scratch / "out.wav");
    EXPECT_EQ (written.sampleRate, 96000.0);
    // The tone lasts 4800 / 48000 = 0.1 s, which is 9600 frames at the new rate.
    EXPECT_EQ (written.samples.getNumSamples(), 9600);
}

// A streamed WAV or AIFF file leaves its sizes at 0 or FFFFFFFF, or at a length that its writer
// uses for "unknown"; a recording (WAV or AIFF) cut short promises more than it holds. The render
// is what the file holds, sample for sample (Bypass on).
TEST (Render, RendersTheAudioTheFileHoldsWhateverItsHeaderSays)
{
    ScratchFolder scratch;
    constexpr int frames = 12000;
    const auto pcm = tonePcm (frames);
    const auto bytes = (juce::uint32) pcm.getSize();
    writeWav (scratch / "reference.wav", 36 + bytes, bytes, pcm);
    // An ordinary file with truthful sizes, read by the same helper as the outputs, gives the
    // floats that the rows below must reproduce.
    const auto reference = readWavFile (scratch / "reference.wav");

    juce::AudioBuffer<float> leftOfReference (1, frames); // what a mono file of the tone holds
    leftOfReference.copyFrom (0, 0, reference.samples, 0, 0, frames);

    // Returns a function that writes the file later, when its row runs. It captures by value,
    // since the arguments are gone by then.
    const auto wav = [] (juce::uint32 riffSize, juce::uint32 dataSize, bool dataBeforeFmt = false, SampleFormat format = stereo16) {
        return [=] (const juce::File& file) { writeWav (file, riffSize, dataSize, tonePcm (frames, format), dataBeforeFmt, format); };
    };
    const auto aiff = [] (AiffSizes sizes, SampleFormat format = stereo16) {
        return [=] (const juce::File& file) { writeAiff (file, sizes, tonePcm (frames, format, true), format); };
    };
    const auto cutShort = [] (const char* promised) {
        // The 12000 frames held are 0.250 s at 48 kHz in every row; only the promised length
        // varies.
        return juce::String ("is cut short: its header promises ") + promised
             + ", the file holds 0.250 s (12000 frames); rendering what it holds";
    };
    // 0x7f000000 bytes at 4 a frame are 532676608 frames, the count that the last row names in its
    // warning.
    const auto soxAiff = promising (0x7f000000 / stereo16.frameBytes());
    struct Case
    {
        const char* input;
        std::function<void (const juce::File&)> write;
        juce::String warning;
        int channels = 2;
    };
    // An empty warning means that none may appear. The length 0x7ffff000 is rounded down to whole
    // frames: four bytes less for 6-byte frames, one less for 3-byte ones. Unrounded in a 24-bit
    // file it counts as a promise of 357913258 frames, or 7456.526 s. The 26 extra bytes in an
    // outer size announce a chunk after the audio, so the length before it is a promise too.
    const Case cases[] = {
        { "normal.wav", wav (36 + bytes, bytes), {} },
        { "sizes-left-at-FFFFFFFF.wav", wav (sizeLeftOpen, sizeLeftOpen), {} },
        { "promises-10-times-what-it-holds.wav", wav (36 + 10 * bytes, 10 * bytes), cutShort ("2.500 s (120000 frames)") },
        { "sizes-left-at-0.wav", wav (0, 0), {} },
        { "data-size-0-and-riff-size-ending-at-the-data.wav", wav (36, 0), {} },
        { "data-chunk-before-fmt-chunk.wav", wav (36 + bytes, bytes, true), {} },
        { "promises-10-times-what-it-holds.aiff", aiff (promising (10 * frames)), cutShort ("2.500 s (120000 frames)") },
        { "streamed-rf64-with-ds64-left-at-0.wav", [&pcm] (const juce::File& file) { writeStreamedRf64 (file, pcm); }, {} },
        { "sizes-left-at-0.aiff", aiff ({ 0, 0, 0 }), {} },
        // The lengths that sox and arecord declare when they write into a pipe, in headers whose
        // RIFF or FORM ends with that much audio (sox's RIFF counts an odd data size's pad byte).
        { "sox-length-unknown.wav", wav (36 + 0x7ffff000, 0x7ffff000), {} },
        { "sox-length-unknown-24-bit.wav", wav (36 + 0x7fffeffc, 0x7fffeffc, false, stereo24), {} },
        { "sox-length-unknown-24-bit-mono.wav", wav (36 + 0x7fffefff + 1, 0x7fffefff, false, mono24), {}, 1 },
        { "arecord-length-unknown.wav", wav (36 + 0x80000000, 0x80000000), {} },
        { "arecord-length-unknown-24-bit.wav", wav (36 + 0x80000000, 0x80000000, false, stereo24), {} },
        { "sox-length-unknown.aiff", aiff (soxAiff), {} },
        { "sox-length-unknown-24-bit-mono.aiff", aiff (promising (0x7f000000 / 3, mono24), mono24), {}, 1 },
        // The same lengths where those writers would not put them are promises.
        { "sox-16-bit-length-in-a-24-bit-file.wav", wav (36 + 0x7ffff000, 0x7ffff000, false, stereo24),
          cutShort ("7456.526 s (357913258 frames)") },
        { "arecord-length-and-a-chunk-after-the-data.wav", wav (36 + 0x80000000 + 26, 0x80000000),
          cutShort ("11184.811 s (536870912 frames)") },
        { "sox-length-and-a-chunk-after-the-sound.aiff", aiff ({ soxAiff.form + 26, soxAiff.frames, soxAiff.sound }),
          cutShort ("11097.429 s (532676608 frames)") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        c.write (scratch / c.input);
        (scratch / "out.wav").deleteFile();

        // Takes stderr along with stdout, so a warning is seen on whichever stream it comes.
        const auto run = runHost (renderArguments (scratch / c.input, scratch / "out.wav", { "--param", "Bypass=On" }));
        EXPECT_EQ (run.exitCode, 0) << run.output;
        const auto warning = c.warning.isNotEmpty()
                                 ? "headless-host: warning: " + (scratch / c.input).getFullPathName().quoted() + " " + c.warning + "\n"
                                 : juce::String();
        EXPECT_EQ (run.output.contains ("warning"), warning.isNotEmpty()) << run.output;
        // Every string contains the empty one, so this tests the wording in rows that expect a
        // warning; the line above covers the others.
        EXPECT_TRUE (run.output.contains (warning)) << run.output;

        EXPECT_EQ (firstDifference (readWavFile (scratch / "out.wav").samples, c.channels == 1 ? leftOfReference : reference.samples),
                   juce::String());
    }
}

// ffmpeg writes AIFF files of more than 2 GiB with sizes that JUCE's reader would take as
// negative: into a pipe with all of them at 0, into a file with its FORM size (and at 8 bits mono
// its frame count) above 7FFFFFFF. Each opens for all of its frames, and noise written at its
// start, across its 2 GiB mark and at its end is read where it lies. The sound between is a hole
// in a sparse file, so the test writes next to nothing.
TEST (Render, OpensAnAiffOfMoreThan2GiBForAllOfIt)
{
    ScratchFolder scratch;
    constexpr int window = 1000;
    // The header takes 12 bytes for FORM, its size and AIFF, 26 for COMM and 16 for the start of
    // SSND, so the first sample lies at byte 54.
    constexpr juce::int64 headerBytes = 54, twoGiB = 0x80000000;
    struct Case
    {
        const char* name;
        SampleFormat format;
        juce::int64 frames;
        bool streamed;
    };
    const auto opensWhole = [&scratch] (const Case& c) {
        const auto file = scratch / c.name;
        const auto frameBytes = (juce::int64) c.format.frameBytes();
        // Writes the header alone, without samples. A streamed file gets 0 in all three sizes, the
        // others get the sizes of their full length.
        writeAiff (file, c.streamed ? AiffSizes {} : promising ((juce::uint32) c.frames, c.format), {}, c.format);
        // Lengthens the file to its full size; the part added reads as zeros and takes no disk
        // space.
        ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), headerBytes + c.frames * frameBytes), 0);

        // The middle window is centred on the 2 GiB byte. In 16-bit stereo it starts at frame
        // 536870398, which is byte 2147481646, and its 4000 bytes run past 2147483648.
        const juce::int64 windowStarts[] = { 0, (twoGiB - headerBytes) / frameBytes - window / 2, c.frames - window };
        const auto noise = noisePcm (3 * window, c.format, (int) c.frames);
        const auto windowBytes = window * frameBytes;
        {
            // The stream opens the existing file without emptying it, so each window goes into
            // place over the zeros. The enclosing block closes it, and so flushes it, before the
            // reader opens the file.
            juce::FileOutputStream out (file);
            for (int w = 0; w < 3; ++w)
                ASSERT_TRUE (out.setPosition (headerBytes + windowStarts[w] * frameBytes)
                             && out.write (juce::addBytesToPointer (noise.getData(), w * windowBytes), (size_t) windowBytes));
        }
        // The same noise in a small ordinary file gives the expected floats, as both files are
        // decoded by the same code.
        writeAiff (scratch / "noise.aiff", promising (3 * window, c.format), noise, c.format);

        juce::String error, shortfall;
        const auto reader = openAudioFile (file, error, shortfall);
        ASSERT_NE (reader, nullptr) << error;
        // The full count shows that no size wrapped; the windows below show that positions beyond
        // 2 GiB are found as well.
        EXPECT_EQ (reader->lengthInSamples, c.frames);
        EXPECT_EQ (shortfall, juce::String());
        const auto noiseReader = openAudioFile (scratch / "noise.aiff", error, shortfall);
        ASSERT_NE (noiseReader, nullptr) << error;
        for (int w = 0; w < 3; ++w)
            EXPECT_EQ (firstDifference (readFrames (*reader, windowStarts[w], window), readFrames (*noiseReader, w * window, window)),
                       juce::String())
                << "the window at frame " << windowStarts[w];
    };
    // The 4 * window extra frames put the end 16000 bytes past the mark in 16-bit stereo and 4000
    // in 8-bit mono. The last row passes 4 GiB, which a 32-bit size cannot state, so it can only
    // be a streamed file.
    const Case cases[] = {
        { "ffmpeg-into-a-pipe.aiff", stereo16, twoGiB / 4 + 4 * window, true },
        { "ffmpeg-into-a-file.aiff", stereo16, twoGiB / 4 + 4 * window, false },
        { "8-bit-mono-into-a-pipe.aiff", mono8, twoGiB + 4 * window, true },
        { "8-bit-mono-as-long-as-32-bit-sizes-go.aiff", mono8, 0xffffffd0, false }, // a FORM size of FFFFFFFE
        { "streamed-past-4-GiB.aiff", stereo16, 2 * twoGiB / 4 + 4 * window, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An assertion that fails in the lambda leaves the lambda alone, so the file is still
        // deleted and the next row runs.
        opensWhole (c);
        (scratch / c.name).deleteFile();
    }
}

TEST (Render, RefusesInputThatIsMissingAFolderOrNotAudio)
{
    ScratchFolder scratch;
    (scratch / "notes.wav").replaceWithText ("these are words, not samples");
    (scratch / "empty.wav").create();
    (scratch / "folder.wav").createDirectory();
    // Three bytes, one short of a 16-bit stereo frame.
    writeWav (scratch / "partial-frame.wav", sizeLeftOpen, sizeLeftOpen, juce::MemoryBlock (stereo16.frameBytes() - 1, true));
    // At two bits a sample the frame size comes to 0 bytes, so the header counts 100 frames in a
    // sound chunk with no room for samples.
    writeAiff (scratch / "two-bit.aiff", promising (100), tonePcm (100), { 2, 2 });
    const auto list = listChunk();
    // The list is passed as if it were samples, so it directly follows the empty data chunk. The
    // RIFF size of 36 + 34 = 70 takes it in, which sets this file apart from one whose RIFF size
    // ends at the data.
    writeWav (scratch / "empty-data-then-list.wav", 36 + (juce::uint32) list.getSize(), 0, list);
    // Not streamed, so a sound size or frame count of 0 says "none", not "to the end".
    const auto listBytes = (juce::uint32) list.getSize();
    // The three AIFF files share a truthful FORM size of 46 + 34 = 80 and differ in which field
    // says there is no sound. This one has 0 in both the frame count and the sound size.
    writeAiff (scratch / "empty-sound-then-list.aiff", { 46 + listBytes, 0, 0 }, list);
    // Here COMM counts 34 / 4 = 8 frames, but the sound size is 0.
    writeAiff (scratch / "empty-sound-counting-frames-then-list.aiff", { 46 + listBytes, listBytes / stereo16.frameBytes(), 0 }, list);
    // Here the sound chunk spans the list's bytes, but COMM counts no frames.
    writeAiff (scratch / "no-frames-counted.aiff", { 46 + listBytes, 0, 8 + listBytes }, list);

    struct Case
    {
        const char* name;
        const char* complaint;
    };
    const Case cases[] = {
        { "missing.wav", "no such file" },
        { "folder.wav", "is a folder" },
        { "notes.wav", "is not an audio file" },
        { "empty.wav", "is not an audio file" },
        { "partial-frame.wav", "holds no audio: not one whole sample frame" },
        { "two-bit.aiff", "is not an audio file" },
        { "empty-data-then-list.wav", "holds no audio: not one whole sample frame" },
        { "empty-sound-then-list.aiff", "holds no audio: not one whole sample frame" },
        { "empty-sound-counting-frames-then-list.aiff", "holds no audio: not one whole sample frame" },
        { "no-frames-counted.aiff", "holds no audio: not one whole sample frame" },
    };
    for (const auto& c : cases)
    {
        (scratch / "out.wav").deleteFile(); // what a failed row wrote
        const auto run = runHost (renderArguments (scratch / c.name, scratch / "out.wav"));
        EXPECT_EQ (run.exitCode, 1) << c.name;
        EXPECT_TRUE (run.output.contains (c.complaint)) << c.name << ": " << run.output;
        // A refusal must not leave an output file behind, not even an empty one.
        EXPECT_FALSE ((scratch / "out.wav").exists()) << c.name;
    }
}

TEST (Render, RefusesAnInputItCannotOpen)
{
    // The permission bits cleared below do not stop root, so the refusal could not be seen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permissions";

    ScratchFolder scratch;
    writeToneFile (scratch / "locked.wav", 1, 48000.0, 100);
    // Takes every permission from the file. The scratch folder can still remove it, because
    // deleting needs rights on the folder and not on the file.
    ASSERT_EQ (chmod ((scratch / "locked.wav").getFullPathName().toRawUTF8(), 0), 0);

    const auto run = runHost (renderArguments (scratch / "locked.wav", scratch / "out.wav"));
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("cannot read")) << run.output;
}

TEST (Render, RefusesBadSettingsAndKeepsTheInput)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 100);
    // The bytes are kept to prove at the end that no row touched the input, above all the one that
    // names it as its output.
    juce::MemoryBlock before;
    ASSERT_TRUE ((scratch / "in.wav").loadFileAsData (before));

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* complaint;
    };
    // Exit code 2 stands for a command line that is wrong in itself, such as a bad option value or
    // too few arguments; 1 stands for settings that turn out not to fit the plug-in or the files.
    const Case cases[] = {
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--block", "0" }), 2, "--block" },
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--rate", "fast" }), 2, "--rate" },
        { renderArguments (scratch / "in.wav", scratch / "out.wav", { "--param", "Drive=3" }), 1, "no parameter" },
        { renderArguments (scratch / "in.wav", scratch / "in.wav"), 1, "overwrite the input" },
        { renderArguments (scratch / "in.wav", (scratch / "nowhere").getChildFile ("out.wav")), 1, "folder does not exist" },
        { { "render", builtBundle().getFullPathName(), (scratch / "in.wav").getFullPathName() }, 2, "3 arguments" },
    };
    for (const auto& c : cases)
    {
        const auto run = runHost (c.arguments);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.contains (c.complaint)) << run.output;
    }
    juce::MemoryBlock after;
    ASSERT_TRUE ((scratch / "in.wav").loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_FALSE ((scratch / "out.wav").exists());
}

TEST (Render, RefusesABundleThatIsNotAPlugIn)
{
    ScratchFolder scratch;
    writeToneFile (scratch / "in.wav", 2, 48000.0, 100);
    // Written out in full because renderArguments puts in the built bundle.
    const auto run = runHost ({ "render", (scratch / "none.vst3").getFullPathName(), (scratch / "in.wav").getFullPathName(),
                                (scratch / "out.wav").getFullPathName() });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("no plug-in at")) << run.output;
}

// Interrupted, a render takes its temporary file away, leaves an earlier output as it was, and
// ends by the signal as a shell expects.
TEST (Render, AnInterruptedRenderLeavesNoFileBehindAndEndsByTheSignal)
{
    // The log goes into a folder of its own, so that the listing of scratch shows the render's
    // files alone.
    ScratchFolder scratch, logs;
    // A streamed file of over an hour of silence, with no disk blocks behind it.
    writeWav (scratch / "in.wav", sizeLeftOpen, sizeLeftOpen, {});
    // A file of 1 GiB less the 44-byte header holds 268435445 frames, about 93 minutes, so the
    // render cannot finish before the signal arrives.
    ASSERT_EQ (truncate ((scratch / "in.wav").getFullPathName().toRawUTF8(), 1 << 30), 0);

    struct Case
    {
        int signal;
        juce::String earlierOutput;
    };
    // The first case has no earlier output and must leave none; the second must find its old text
    // unchanged.
    for (const auto& c : { Case { SIGINT, {} }, Case { SIGTERM, "an earlier render" } })
    {
        SCOPED_TRACE (c.signal);
        (scratch / "out.wav").deleteFile();
        if (c.earlierOutput.isNotEmpty())
        {
            ASSERT_TRUE ((scratch / "out.wav").replaceWithText (c.earlierOutput));
        }

        const auto pid = startHost (renderArguments (scratch / "in.wav", scratch / "out.wav"), logs / "host.log");
        // Must come before the kill below, for which 0 would mean the test's own process group.
        ASSERT_NE (pid, 0);
        const bool underWay = waitForRenderUnderWay (scratch.folder, "out");
        // A render that never got going is killed outright, so the child is gone and collected
        // before the assertions below can leave the test.
        kill (pid, underWay ? c.signal : SIGKILL);
        const auto status = waitForExit (pid, 20.0);
        ASSERT_TRUE (underWay) << (logs / "host.log").loadFileAsString();
        ASSERT_TRUE (status.has_value()) << "still running 20 s after the signal";

        // Holds only if the signal itself ended the process; a handler that exits with a code of
        // its own would fail here.
        EXPECT_TRUE (WIFSIGNALED (*status) && WTERMSIG (*status) == c.signal) << "wait status " << *status;
        // A temporary file left behind would appear as an extra name.
        EXPECT_EQ (fileNames (scratch.folder), juce::String (c.earlierOutput.isNotEmpty() ? "in.wav, out.wav" : "in.wav"));
        // A file that does not exist loads as an empty string, which matches the case without an
        // earlier output.
        EXPECT_EQ ((scratch / "out.wav").loadFileAsString(), c.earlierOutput);
        EXPECT_TRUE ((logs / "host.log").loadFileAsString().contains ("interrupted: ")) << (logs / "host.log").loadFileAsString();
    }
}
