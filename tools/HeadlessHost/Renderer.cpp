/*
 * Reads an audio file, streams it block by block through a hosted plug-in and writes the result as
 * a WAV file. renderFile drives it all: it opens the input, loads and sets up the plug-in, and
 * only then opens the output, so a bad input or setting costs no file work. Samples then go from
 * the file, through a resampler if the rates differ, into one buffer that the plug-in processes in
 * place. The output goes to a temporary file that takes the target's place in a last commit step.
 * A failing step fills in the error text, and the caller gets an empty result.
 */
#include "Renderer.h"
#include "AudioFileLayout.h"

namespace
{
    juce::AudioFormatManager& formats()
    {
        static juce::AudioFormatManager manager;
        // A static initialiser runs once, so the formats are registered on the first call and not
        // again on later ones, which would add them twice.
        [[maybe_unused]] static const bool registered = (manager.registerBasicFormats(), true);
        return manager;
    }

    juce::String quotedPath (const juce::File& file) { return file.getFullPathName().quoted(); }

    // Expects open, then any number of writes, then commit. If it is destroyed without a commit,
    // the temporary file is deleted and a target that already exists stays as it was.
    class WavFileWriter
    {
    public:
        bool open (const juce::File& target, double sampleRate, int channels, juce::String& error)
        {
            if (target.isDirectory())
            {
                error = "cannot write " + quotedPath (target) + ": it is a folder";
                return false;
            }
            // The temporary file is created beside the target, so a missing folder would fail
            // there too, but with a less helpful message.
            if (! target.getParentDirectory().isDirectory())
            {
                error = "cannot write " + quotedPath (target) + ": the folder does not exist";
                return false;
            }

            temporary = std::make_unique<juce::TemporaryFile> (target);
            auto stream = temporary->getFile().createOutputStream();
            if (stream == nullptr || stream->failedToOpen())
            {
                error = "cannot write " + quotedPath (target)
                      + (stream != nullptr ? ": " + stream->getStatus().getErrorMessage() : juce::String());
                return false;
            }

            // At 32 bits JUCE writes floating-point samples, so peaks above full scale are not
            // clipped. The writer takes over the stream only if it is created; on failure the
            // unique_ptr still owns the stream and deletes it.
            writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 32, {}, 0));
            if (writer == nullptr)
            {
                error = "cannot write a " + juce::String (channels) + "-channel WAV file at " + juce::String (sampleRate) + " Hz";
                return false;
            }
            stream.release(); // the writer owns it now
            return true;
        }

        // A count of 0 is normal: it happens while a whole block lies within the plug-in's
        // latency.
        bool write (const juce::AudioBuffer<float>& buffer, int start, int count)
        {
            return count <= 0 || writer->writeFromAudioSampleBuffer (buffer, start, count);
        }

        bool commit (juce::String& error)
        {
            // Destroying the writer completes the WAV header and closes the file. This has to come
            // before the replacement, or an unfinished file would be moved into place.
            writer.reset();
            if (! temporary->overwriteTargetFileWithTemporary())
            {
                error = "cannot replace " + quotedPath (temporary->getTargetFile());
                return false;
            }
            return true;
        }

    private:
        // Declared before the writer so that it is destroyed after it: the file is closed by the
        // time the temporary is deleted.
        std::unique_ptr<juce::TemporaryFile> temporary;
        std::unique_ptr<juce::AudioFormatWriter> writer;
    };

    // Raises each channel's running maximum of the absolute sample value. The buffer needs at
    // least as many channels as there are peaks.
    void trackPeaks (std::vector<float>& peaks, const juce::AudioBuffer<float>& buffer, int start, int count)
    {
        if (count <= 0)
            return;
        for (int c = 0; c < (int) peaks.size(); ++c)
            peaks[(size_t) c] = juce::jmax (peaks[(size_t) c], buffer.getMagnitude (c, start, count));
    }

    juce::var decibels (const std::vector<float>& peaks)
    {
        juce::Array<juce::var> result;
        // A peak of 1.0 reads "0.00 dBFS" and 0.5 reads "-6.02 dBFS". The floor of -1000 replaces
        // JUCE's default of -100, so very quiet signals show their real level; a peak of exactly 0
        // has no decibel value and is called silent.
        for (auto peak : peaks)
            result.add (peak > 0.0f ? juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 2) + " dBFS"
                                    : juce::String ("silent"));
        return result;
    }

    juce::AudioChannelSet channelSetFor (int channels)
    {
        return juce::AudioChannelSet::canonicalChannelSet (channels);
    }

    // For example, 24000 frames at 48000 Hz give "0.500 s (24000 frames)".
    juce::String describeLength (juce::int64 frames, double sampleRate)
    {
        return juce::String ((double) frames / sampleRate, 3) + " s (" + juce::String (frames) + " frames)";
    }

    // JUCE's readers step through the audio a whole number of bytes per frame; a sample format of
    // fewer bits than that leaves them nothing to step by.
    juce::int64 bytesPerFrame (const juce::AudioFormatReader& reader)
    {
        // Stereo at 24 bits gives 2 * 24 / 8 = 6. Mono at 4 bits gives 0 by integer division,
        // which openAudioFile refuses.
        return (juce::int64) (reader.numChannels * reader.bitsPerSample / 8);
    }

    // JUCE's WAV and AIFF readers take the header's sizes at their word, and its WAV reader finds
    // no frames in a data chunk that comes before the fmt chunk; the length is what the file holds.
    void readOnlyTheHeldAudio (juce::AudioFormatReader& reader, const AudioFileLayout& layout, const juce::File& file,
                               juce::String& shortfall)
    {
        // The caller has already ruled out 0, so the divisions are defined. They drop an
        // incomplete last frame: 1003 bytes at 4 bytes a frame are 250 frames. If the header
        // declares 4000 bytes, that is 1000 frames, more than 250, and the shortfall text is set;
        // a difference smaller than a frame goes unreported.
        const auto frameBytes = bytesPerFrame (reader);
        reader.lengthInSamples = layout.bytesToRead() / frameBytes;
        if (const auto promised = layout.declaredBytes / frameBytes; promised > reader.lengthInSamples)
            shortfall = quotedPath (file) + " is cut short: its header promises " + describeLength (promised, reader.sampleRate)
                      + ", the file holds " + describeLength (reader.lengthInSamples, reader.sampleRate);
    }
}

// A null result comes with an error text. The shortfall is no failure in itself: the reader is
// still returned if at least one whole frame is left.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file, juce::String& error, juce::String& shortfall)
{
    if (! file.exists())
    {
        error = "cannot read " + quotedPath (file) + ": no such file";
        return nullptr;
    }
    if (file.isDirectory())
    {
        error = "cannot read " + quotedPath (file) + ": it is a folder, not an audio file";
        return nullptr;
    }

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (stream->failedToOpen())
    {
        error = "cannot read " + quotedPath (file) + ": " + stream->getStatus().getErrorMessage();
        return nullptr;
    }

    // Reading the layout moves the stream, so it is rewound before JUCE tries to recognise the
    // format from the start.
    const auto layout = readAudioFileLayout (*stream);
    stream->setPosition (0);
    std::unique_ptr<juce::InputStream> input = std::move (stream);
    if (layout)
        input = withSizesFilledIn (std::move (input), *layout);

    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (std::move (input)));
    // The negated comparison also rejects a sample rate that is not a number. The test for 0 bytes
    // a frame protects the division in readOnlyTheHeldAudio, so it has to come before that call.
    if (reader == nullptr || reader->numChannels == 0 || ! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0
        || bytesPerFrame (*reader) == 0)
    {
        error = quotedPath (file) + " is not an audio file this host can read (it reads "
              + formats().getWildcardForAllFormats() + ")";
        return nullptr;
    }
    // The layout's byte counts are applied only if JUCE chose a reader of the same format as the
    // layout describes.
    if (layout && reader->getFormatName() == layout->formatName)
        readOnlyTheHeldAudio (*reader, *layout, file, shortfall);
    // Checked after the correction above, which can bring the length down to 0.
    if (reader->lengthInSamples <= 0)
    {
        error = quotedPath (file) + " holds no audio: not one whole sample frame";
        return nullptr;
    }
    return reader;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
{
    WavFileWriter writer;
    if (! writer.open (file, sampleRate, buffer.getNumChannels(), error))
        return false;
    if (! writer.write (buffer, 0, buffer.getNumSamples()))
    {
        error = "cannot write " + quotedPath (file);
        return false;
    }
    return writer.commit (error);
}

std::optional<RenderSummary> renderFile (const RenderSettings& settings, const RenderCallbacks& callbacks, juce::String& error)
{
    juce::String shortfall;
    auto reader = openAudioFile (settings.input, error, shortfall);
    if (reader == nullptr)
        return std::nullopt;

    // Compared before anything is written, since the commit at the end would replace the source
    // file.
    if (settings.output == settings.input)
    {
        error = "the output would overwrite the input " + quotedPath (settings.input);
        return std::nullopt;
    }

    RenderSummary summary;
    summary.sampleRate = settings.sampleRate > 0.0 ? settings.sampleRate : reader->sampleRate;
    summary.blockSize = settings.blockSize;
    summary.channels = (int) reader->numChannels;
    const auto fileRate = reader->sampleRate;
    const auto fileLength = reader->lengthInSamples;
    // Rounded up so that the tail is not cut: 1000 frames from 44100 to 48000 Hz are 1088.4, which
    // gives 1089. At equal rates the length is taken over without any floating-point step.
    summary.samples = summary.sampleRate == fileRate
                          ? fileLength
                          : (juce::int64) std::ceil ((double) fileLength * summary.sampleRate / fileRate);

    auto plugin = HostedPlugin::load (settings.bundle, summary.sampleRate, summary.blockSize, error);
    // The order matters: the pointer is tested before it is used, and the layout is set before the
    // parameters are applied. Whichever step fails first has filled in the error.
    if (plugin == nullptr || ! plugin->setLayout (channelSetFor (summary.channels), error)
        || ! applyParameterSettings (*plugin, settings.parameters, error))
        return std::nullopt;

    // Parameter changes land with the first blocks; the render then starts from a clean plug-in.
    plugin->prepare (summary.sampleRate, summary.blockSize);
    plugin->settle (300);
    plugin->prepare (summary.sampleRate, summary.blockSize);
    // Read after the second prepare because a parameter setting can change the latency, and the
    // loop below uses this number to line up the output.
    summary.latencySamples = plugin->getInstance().getLatencySamples();
    summary.parameterValues = describeParameterValues (*plugin);

    // Given only once the plug-in is ready, so a render that fails earlier reports just its error.
    if (shortfall.isNotEmpty())
        callbacks.warning (shortfall + "; rendering what it holds");

    WavFileWriter writer;
    if (! writer.open (settings.output, summary.sampleRate, summary.channels, error))
        return std::nullopt;

    // Neither source owns what it reads from (false), so the reader pointer above has to outlive
    // both; as it is declared earlier, it is destroyed later.
    juce::AudioFormatReaderSource fileSource (reader.get(), false);
    juce::ResamplingAudioSource resampler (&fileSource, false, summary.channels);
    juce::AudioSource& source = summary.sampleRate == fileRate ? static_cast<juce::AudioSource&> (fileSource) : resampler;
    // The ratio is input samples per output sample: 96000 Hz rendered at 48000 Hz gives 2.0. At
    // equal rates the loop reads from the file source directly and the resampler is never asked
    // for audio.
    resampler.setResamplingRatio (fileRate / summary.sampleRate);
    source.prepareToPlay (summary.blockSize, summary.sampleRate);

    summary.inputPeaks.assign ((size_t) summary.channels, 0.0f);
    summary.outputPeaks.assign ((size_t) summary.channels, 0.0f);

    juce::AudioBuffer<float> buffer (summary.channels, summary.blockSize);
    RenderProgress progress (summary.samples, [] { return juce::Time::getMillisecondCounterHiRes(); }, callbacks.progress);
    const auto latency = (juce::int64) summary.latencySamples;
    // With 1000 samples, a latency of 100 and blocks of 512, the plug-in processes 1100 samples in
    // blocks of 512, 512 and 76. The first block drops 100 and keeps 412, the second keeps 512 and
    // the last 76, which makes 1000 written.
    const auto totalToProcess = summary.samples + latency;
    juce::int64 fed = 0, written = 0;
    juce::int64 processingTicks = 0;

    while (fed < totalToProcess)
    {
        if (callbacks.stopRequested())
        {
            error = "interrupted: " + quotedPath (settings.output) + " was not written";
            return std::nullopt;
        }

        const auto count = (int) juce::jmin ((juce::int64) summary.blockSize, totalToProcess - fed);
        // The last block may be shorter; the final argument lets the buffer shrink without a new
        // allocation. Its old content is the previous output, so it is cleared: whatever lies past
        // the end of the input has to reach the plug-in as silence.
        buffer.setSize (summary.channels, count, false, false, true);
        buffer.clear();

        const auto fromInput = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, summary.samples - fed);
        if (fromInput > 0)
        {
            source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, fromInput));
            trackPeaks (summary.inputPeaks, buffer, 0, fromInput);
        }

        // Only the plug-in call is timed, so file access and resampling do not affect the
        // real-time factor.
        const auto before = juce::Time::getHighResolutionTicks();
        plugin->process (buffer);
        processingTicks += juce::Time::getHighResolutionTicks() - before;

        // Counts how much of this block still lies within the latency. With a latency of 700 and
        // blocks of 512 the first block skips all 512 and the second skips 188.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count, latency - fed);
        const auto keep = (int) juce::jmin ((juce::int64) (count - skip), summary.samples - written);
        trackPeaks (summary.outputPeaks, buffer, skip, keep);
        if (! writer.write (buffer, skip, keep))
        {
            error = "cannot write " + quotedPath (settings.output);
            return std::nullopt;
        }

        // Two separate positions: fed runs ahead of written by up to the latency, and progress
        // follows the samples written.
        fed += count;
        written += juce::jmax (0, keep);
        progress.update (written);
    }
    progress.finish();
    source.releaseResources();

    // The target is touched here for the first time, after all blocks have been written.
    if (! writer.commit (error))
        return std::nullopt;

    summary.processingSeconds = juce::Time::highResolutionTicksToSeconds (processingTicks);
    // Seconds of audio per second of processing: 10 s rendered in 0.5 s give 20. If no time was
    // measured, the factor is 0 instead of a division by zero.
    summary.realTimeFactor = summary.processingSeconds > 0.0
                                 ? (double) summary.samples / summary.sampleRate / summary.processingSeconds
                                 : 0.0;
    return summary;
}

juce::var describeRender (const RenderSummary& summary, const juce::File& output)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("output", output.getFullPathName());
    result->setProperty ("sampleRate", summary.sampleRate);
    result->setProperty ("blockSize", summary.blockSize);
    result->setProperty ("channels", summary.channels);
    result->setProperty ("samples", summary.samples);
    // Times and factors are stored as text with a fixed number of decimals, so a reader of the
    // JSON form finds strings here and not numbers.
    result->setProperty ("seconds", juce::String ((double) summary.samples / summary.sampleRate, 3));
    juce::Array<juce::var> parameters;
    for (const auto& p : summary.parameterValues)
        parameters.add (p);
    result->setProperty ("parameters", parameters);
    result->setProperty ("latencySamples", summary.latencySamples);
    result->setProperty ("latencyCompensated", true);
    result->setProperty ("inputPeaks", decibels (summary.inputPeaks));
    result->setProperty ("outputPeaks", decibels (summary.outputPeaks));
    result->setProperty ("processingSeconds", juce::String (summary.processingSeconds, 3));
    result->setProperty ("realTimeFactor", juce::String (summary.realTimeFactor, 1));
    return juce::var (result);
}
