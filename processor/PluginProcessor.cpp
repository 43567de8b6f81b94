#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "feedback/FeedbackFiles.h"
#include "processor/Parameters.h"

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
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (valueTreeState.state.getType()))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    return in == layouts.getMainOutputChannelSet()
        && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
}

juce::File PluginProcessor::getFeedbackFolder() const
{
    return feedbackFolder != juce::File() ? feedbackFolder : defaultFeedbackFolder();
}

void PluginProcessor::parameterChanged (const juce::String&, float) {}

void PluginProcessor::handleAsyncUpdate() {}
