/*
 * Loads the first plug-in of a bundle through JUCE's VST3 host and drives it from one thread.
 * Listener callbacks raise two counters, and settle() watches their sum while it alternates silent
 * blocks with the message loop. The order of calls matters: setLayout() leaves the plug-in
 * released, so prepare() has to follow it, and prepare() also sizes the silent buffer that
 * settle() plays.
 */
#include "HostedPlugin.h"

#include "NumberText.h"
#include "Vst3Module.h"

namespace
{
    juce::String valueText (const juce::AudioProcessorParameter& parameter, float value)
    {
        return parameter.getText (value, 1024);
    }

    // Discrete choices as the plug-in names them, with the normalised value of each.
    std::vector<std::pair<juce::String, float>> discreteValues (const juce::AudioProcessorParameter& parameter)
    {
        std::vector<std::pair<juce::String, float>> values;
        const auto steps = parameter.getNumSteps();
        for (int i = 0; i < steps; ++i)
        {
            // Spreads the steps evenly over 0 to 1: three steps give 0, 0.5 and 1. A single step
            // gets 0, which avoids dividing by zero.
            const auto value = steps > 1 ? (float) i / (float) (steps - 1) : 0.0f;
            values.emplace_back (valueText (parameter, value), value);
        }
        return values;
    }

    bool isListed (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.isDiscrete() || parameter.isBoolean();
    }
}

juce::String hostParameterId (const juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    return {};
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName().quoted();
        return nullptr;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
#if JUCE_WINDOWS
    // JUCE's Windows host takes the module inside the bundle, not the bundle folder.
    format.findAllTypesForFile (types, moduleBinaryOf (bundle).getFullPathName());
#else
    format.findAllTypesForFile (types, bundle.getFullPathName());
#endif
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName().quoted();
        return nullptr;
    }

    // Only the first type found is used, so a bundle with several plug-ins gives access to one of
    // them.
    auto instance = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        error = "cannot create " + types.getFirst()->name.quoted() + ": " + error;
        return nullptr;
    }

    // The constructor is private, so std::make_unique cannot reach it. The description is copied
    // into the object because types goes away on return.
    return std::unique_ptr<HostedPlugin> (new HostedPlugin (std::move (instance), *types.getFirst()));
}

HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instanceIn, const juce::PluginDescription& descriptionIn)
    : instance (std::move (instanceIn)), description (descriptionIn)
{
    instance->addListener (this);
}

HostedPlugin::~HostedPlugin()
{
    // The listener goes first, so that releasing the plug-in cannot call back into an object being
    // destroyed. The instance itself is still alive here, as members are destroyed after this
    // body.
    instance->removeListener (this);
    instance->releaseResources();
}

juce::HostedAudioProcessorParameter* HostedPlugin::findParameter (const juce::String& key) const
{
    // JUCE's VST3 wrapper hashes a parameter's string ID, keeping it positive.
    const auto hashedId = juce::String ((juce::uint32) key.hashCode() & 0x7fffffffu);

    // The three kinds of key are tried on one parameter before the next is looked at. List order
    // therefore decides: an earlier parameter whose name matches wins over a later one whose ID
    // matches.
    for (auto* parameter : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (hosted->getParameterID() == key || hosted->getParameterID() == hashedId
                || hosted->getName (1024).equalsIgnoreCase (key))
                return hosted;

    return nullptr;
}

bool HostedPlugin::setParameterFromText (juce::HostedAudioProcessorParameter& parameter, const juce::String& text,
                                         juce::String& error)
{
    const auto name = parameter.getName (1024);

    if (isListed (parameter))
    {
        juce::StringArray names;
        // Choices are matched by the text the plug-in shows, ignoring case and outer spaces. If
        // two steps show the same text, the lower one is taken. The names gathered along the way
        // are used only for the error message.
        for (const auto& [valueName, value] : discreteValues (parameter))
        {
            if (valueName.equalsIgnoreCase (text.trim()))
            {
                parameter.setValueNotifyingHost (value);
                return true;
            }
            names.add (valueName.quoted());
        }
        error = name.quoted() + " takes one of " + names.joinIntoString (", ") + ", not " + text.quoted();
        return false;
    }

    const auto number = parseNumber (text);
    if (! number)
    {
        error = name.quoted() + " takes a number, not " + text.quoted();
        return false;
    }

    const auto requested = *number;
    // The limits come from the plug-in's own text for both ends, with getDoubleValue() reading the
    // leading number: "-12.0 dB" gives -12. A parameter may run downwards, so low can exceed high,
    // which is why the check below uses jmin and jmax.
    const auto low = valueText (parameter, 0.0f).getDoubleValue();
    const auto high = valueText (parameter, 1.0f).getDoubleValue();
    // Leaves room for rounding in the limits: a range of 0 to 24 gives 0.000024, so 24.00001
    // passes and 24.1 is refused.
    const auto tolerance = 1e-6 * std::abs (high - low);
    if (requested < juce::jmin (low, high) - tolerance || requested > juce::jmax (low, high) + tolerance)
    {
        error = name.quoted() + " takes " + valueText (parameter, 0.0f) + " to " + valueText (parameter, 1.0f)
              + " " + parameter.getLabel() + ", not " + text.trim();
        return false;
    }

    // The plug-in converts the text itself, so a range that is not linear needs no knowledge of
    // its curve here.
    parameter.setValueNotifyingHost (parameter.getValueForText (text.trim()));
    return true;
}

bool HostedPlugin::setLayout (const juce::AudioChannelSet& channels, juce::String& error)
{
    // Buses are changed only while the plug-in is inactive. It stays released afterwards, whether
    // or not the layout is accepted.
    instance->releaseResources();

    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
    {
        error = "the plug-in has no main input and output bus";
        return false;
    }

    // Only the first bus on each side changes; further buses, such as a sidechain, are requested
    // with the layout they already have.
    layout.inputBuses.getReference (0) = channels;
    layout.outputBuses.getReference (0) = channels;
    if (! instance->setBusesLayout (layout))
    {
        error = "the plug-in does not accept " + channels.getDescription().toLowerCase() + " audio ("
              + juce::String (channels.size()) + " channel" + (channels.size() == 1 ? "" : "s") + ")";
        return false;
    }
    return true;
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    instance->releaseResources();
    instance->prepareToPlay (sampleRate, blockSize);
    // JUCE processes in place, so the buffer needs the larger of the two channel counts: 2 inputs
    // and 6 outputs take 6 channels.
    silence.setSize (juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), blockSize);
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    instance->processBlock (buffer, midi);
    // The plug-in may have written MIDI output into this buffer; without clearing, it would become
    // input to the next block.
    midi.clear();
}

void HostedPlugin::settle (int milliseconds)
{
    // A busy machine can delay the plug-in's answers; wait until they have stopped coming.
    constexpr double quietMilliseconds = 250.0, patienceMilliseconds = 3000.0;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto lastAnswer = start;
    auto answers = restartNotifications + latencyNotifications;

    for (;;)
    {
        // The previous round left the plug-in's output in this buffer, so it has to be silenced
        // again before each block.
        silence.clear();
        process (silence);
        pumpMessages (1);

        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (restartNotifications + latencyNotifications != answers)
        {
            answers = restartNotifications + latencyNotifications;
            lastAnswer = now;
        }
        const auto elapsed = now - start;
        // The quiet time counts from the start or from the last answer, and the patience limit
        // ends the wait for a plug-in that never stops answering. With 100 ms requested, the loop
        // runs for at least 250 ms and stops at the first check from 3100 ms on.
        if ((elapsed >= milliseconds && now - lastAnswer >= quietMilliseconds) || elapsed >= milliseconds + patienceMilliseconds)
            return;
    }
}

void HostedPlugin::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void HostedPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        ++latencyNotifications;

    // JUCE's host answers every component restart with a program and parameter-info change.
    if (details.programChanged && details.parameterInfoChanged)
        ++restartNotifications;
}
