// Feeds arbitrary bytes to the processor as a saved state, then saves, restores the saved chunk
// into a second instance and processes a block. Beyond crashes, hangs and undefined behaviour it
// stops on a saved state that does not read back to the same bytes, and on any parse deeper
// than the nesting limit.

#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <cstdint>
#include <cstdlib>

namespace
{
struct FuzzContext
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;
    PluginProcessor reloaded;
    juce::AudioBuffer<float> buffer { 2, 256 };
    juce::MidiBuffer midi;

    FuzzContext()
    {
        processor.prepareToPlay (48000.0, 256);
    }
};

FuzzContext& context()
{
    // Never destroyed: libFuzzer may exit from inside a run.
    static auto* instance = new FuzzContext();
    return *instance;
}

int depthOf (const juce::XmlElement& element)
{
    int deepest = 0;

    for (const auto* child : element.getChildIterator())
        deepest = std::max (deepest, depthOf (*child));

    return deepest + 1;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    context();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& fuzz = context();
    const auto sizeInBytes = (int) size;

    if (const auto xml = parseStateChunkXml (data, sizeInBytes))
        check (depthOf (*xml) <= maxStateNestingDepth);

    fuzz.processor.setStateInformation (data, sizeInBytes);

    juce::MemoryBlock saved, savedAgain;
    fuzz.processor.getStateInformation (saved);
    fuzz.reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    fuzz.reloaded.getStateInformation (savedAgain);
    check (saved == savedAgain);

    for (int channel = 0; channel < fuzz.buffer.getNumChannels(); ++channel)
        for (int i = 0; i < fuzz.buffer.getNumSamples(); ++i)
            fuzz.buffer.setSample (channel, i, 0.5f * std::sin (0.05f * (float) i));

    fuzz.processor.processBlock (fuzz.buffer, fuzz.midi);
    return 0;
}
