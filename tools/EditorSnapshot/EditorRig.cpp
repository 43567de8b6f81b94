/*
 * Runs the plug-in's processor and editor without a host. Constructing a rig sets the parameter,
 * prepares playback, stores width and skin, and opens the editor; playSine then feeds audio and
 * drives the scope by hand, and snapshot draws the result. JUCE's message manager must already be
 * running, as the constructor dispatches its messages.
 */
#include "EditorRig.h"

#include "editor/SkinSettings.h"
#include "processor/Parameters.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double sineFrequency = 50.0;

// Depth-first search that returns the first scope found, or null. playSine and getScope
// dereference the result, so the editor must contain one.
QVScopeComponent* findScope (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* scope = dynamic_cast<QVScopeComponent*> (child))
            return scope;
        if (auto* scope = findScope (*child))
            return scope;
    }
    return nullptr;
}

void setEnvironment (const char* name, const juce::String& value)
{
    setenv (name, value.toRawUTF8(), 1);
}
} // namespace

TemporaryUserFolder::TemporaryUserFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kv-user", {}, false)),
      previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
{
    folder.createDirectory();
    setEnvironment ("HOME", folder.getFullPathName());
}

TemporaryUserFolder::~TemporaryUserFolder()
{
    // HOME is put back before the folder goes, so it does not point at a deleted path.
    setEnvironment ("HOME", previousHome);
    folder.deleteRecursively();
}

EditorRig::EditorRig (bool vintageSkin, int width)
    : processor (std::make_unique<PluginProcessor>()),
      buffer (2, blockSize)
{
    auto* hysteresis = processor->valueTreeState.getParameter (ParamIDs::crossover);
    // Setting a parameter takes the normalised 0 to 1 value, hence the conversion from 100.
    hysteresis->setValueNotifyingHost (hysteresis->convertTo0to1 (100.0f));
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    // Width and skin are stored before the editor is created, since it opens with what it finds
    // there.
    processor->setEditorWidth (width);

    saveVintageSkinSetting (vintageSkin);
    editor.reset (processor->createEditorIfNeeded());
    scope = findScope (*editor);

    // The fade takes ten 16 ms ticks; this leaves a wide margin on a busy machine.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

EditorRig::~EditorRig()
{
    // The processor keeps a pointer to its active editor and must drop it before the editor is
    // deleted.
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor->releaseResources();
}

void EditorRig::processBlock()
{
    for (int i = 0; i < blockSize; ++i)
    {
        // Phase counts from the first sample ever played, so the sine runs on unbroken between
        // blocks: a cycle is 960 samples and a block only 512.
        const auto phase = 2.0 * juce::MathConstants<double>::pi * sineFrequency * (double) (samplesPlayed + i) / sampleRate;
        const auto sample = (float) (0.9 * std::sin (phase));
        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, sample);
    }

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    samplesPlayed += blockSize;
}

void EditorRig::playSine (double seconds)
{
    // A 33 ms tick is 1584 samples. Blocks are 512, so the first tick comes after 2048 samples and
    // the second, due at 3168, after 3584. Advancing nextTick from its due time keeps that
    // rounding from adding up.
    const auto samplesPerTick = (juce::int64) (sampleRate * QVScopeComponent::tickIntervalMs / 1000.0);
    const auto end = samplesPlayed + (juce::int64) (seconds * sampleRate);
    auto nextTick = samplesPlayed + samplesPerTick;
    juce::Image scratch (juce::Image::ARGB, juce::jmax (1, scope->getWidth()), juce::jmax (1, scope->getHeight()), true);

    while (samplesPlayed < end)
    {
        processBlock();

        if (samplesPlayed >= nextTick)
        {
            // No messages are dispatched in this loop, so the timer callback and the repaint are
            // called directly. The scratch picture itself is discarded.
            scope->timerCallback();
            juce::Graphics g (scratch);
            scope->paint (g);
            nextTick += samplesPerTick;
        }
    }
}

juce::Image EditorRig::snapshot (float scale)
{
    return editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
}
