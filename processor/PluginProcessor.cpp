#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "processor/Parameters.h"
#include "processor/StateChunk.h"

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", createParameterLayout())
{
    bypassParameter = valueTreeState.getParameter (ParamIDs::bypass);
    valueTreeState.addParameterListener (ParamIDs::oversampling, this);
}

PluginProcessor::~PluginProcessor()
{
    valueTreeState.removeParameterListener (ParamIDs::oversampling, this);
    cancelPendingUpdate();
}

const juce::String PluginProcessor::getName() const { return pluginName; }

void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::releaseResources() {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();
    StateExtras extras;
    extras.editorWidth = getEditorWidth();

    {
        const juce::ScopedLock lock (stateLock);
        extras.storedStateVersion = storedStateVersion;
        extras.futureParams = futureParams;
    }

    writeStateChunk (std::move (state), extras, valueTreeState, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto restored = readStateChunk (data, sizeInBytes, valueTreeState);

    if (! restored)
        return;

    {
        const juce::ScopedLock lock (stateLock);
        storedStateVersion = restored->extras.storedStateVersion;
        futureParams = restored->extras.futureParams;
    }

    setEditorWidth (restored->extras.editorWidth);
    valueTreeState.replaceState (restored->parameters);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

void PluginProcessor::parameterChanged (const juce::String&, float) {}

void PluginProcessor::handleAsyncUpdate() {}
