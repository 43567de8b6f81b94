#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// What the processor keeps beside its parameter tree and writes into every state chunk.
struct StateExtras
{
    std::optional<int> editorWidth; // nothing: no width stored
    int storedStateVersion = 0;   // version of a later plug-in's state being carried, else 0
    juce::ValueTree futureParams; // that state's PARAM entries this build does not know
};

// A chunk that passed every check, ready to become the processor's state.
struct RestoredState
{
    juce::ValueTree parameters; // type "Parameters", for AudioProcessorValueTreeState::replaceState
    StateExtras extras;
};

// Chunks beyond these are refused whole: JUCE's XML parser and value trees recurse per level of
// nesting, and writing an element's attributes takes time that grows with their count squared.
inline constexpr int maxStateNestingDepth = 64;
inline constexpr int maxStateAttributesPerElement = 256;

// Fills destData with JUCE's binary XML wrapper around the parameter tree (a copy the caller owns).
void writeStateChunk (juce::ValueTree state, const StateExtras& extras,
                      const juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData);

// Nothing when the chunk is not a state of this plug-in.
std::optional<RestoredState> readStateChunk (const void* data, int sizeInBytes,
                                             const juce::AudioProcessorValueTreeState& parameters);

// The XML inside JUCE's binary wrapper, parsed only when that is safe (see StateChunk.cpp).
std::unique_ptr<juce::XmlElement> parseStateChunkXml (const void* data, int sizeInBytes);

// Leading decimal digits with an optional sign, limited to the range of int; 0 without digits.
int readSaturatedInt (const juce::String& text);
