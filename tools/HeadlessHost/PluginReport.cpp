/*
 * Turns a hosted plug-in and its factory data into juce::var trees: objects built by one small
 * helper, nested in arrays. The describe functions read the live instance through HostedPlugin,
 * and some change its state on the way: describeBuses leaves it released, describeLatency leaves
 * it prepared at the rate and block size it was given. Audio processing after describeBuses
 * therefore needs a new prepare. applyParameterSettings is the writing side, and
 * describeParameterValues reads back what the plug-in made of the settings.
 */
#include "PluginReport.h"

namespace
{
    // The returned var holds a counted reference to the new DynamicObject, so nobody deletes it by
    // hand. Properties keep the order of the list, which becomes the order in a printed report.
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* result = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            result->setProperty (name, value);
        return juce::var (result);
    }

    juce::var strings (const juce::StringArray& items)
    {
        juce::Array<juce::var> result;
        for (const auto& item : items)
            result.add (item);
        return result;
    }

    // Gives "6.0 dB" for "6.0" and "dB"; a parameter without a unit gets no trailing space.
    juce::String withLabel (const juce::String& text, const juce::String& label)
    {
        return label.isEmpty() ? text : text + " " + label;
    }

    // VST3 counts the steps between values where JUCE counts the values: a switch with 2 values
    // gives 1, a list of 4 gives 3. The discrete test comes first because JUCE reports a huge
    // default step count for continuous parameters, which have to give 0 here. The lower limit
    // keeps a reported count of 0 from becoming -1.
    int vst3StepCount (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.isDiscrete() || parameter.isBoolean() ? juce::jmax (0, parameter.getNumSteps() - 1) : 0;
    }

    struct LayoutCandidate
    {
        const char* name;
        juce::AudioChannelSet set;
    };

    // Channel arrangements only: VST3 has no "disabled" arrangement, and JUCE's wrapper accepts
    // any bus being switched off by feeding it silence.
    const LayoutCandidate layoutCandidates[] = {
        { "mono", juce::AudioChannelSet::mono() },
        { "stereo", juce::AudioChannelSet::stereo() },
        { "LCR", juce::AudioChannelSet::createLCR() },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic() },
        { "5.1", juce::AudioChannelSet::create5point1() },
        { "7.1", juce::AudioChannelSet::create7point1() },
    };

    // A plug-in can lack a main input or output, and the bus pointer is then null; the void var
    // returned for it keeps the key in the report with no value.
    juce::var describeBus (const juce::AudioProcessor::Bus* bus)
    {
        if (bus == nullptr)
            return {};
        return object ({ { "name", bus->getName() },
                         { "defaultLayout", bus->getDefaultLayout().getDescription() } });
    }
}

// The classes keep the order of the factory. Since subCategories is an array, a class is not a
// flat record, so reportToText prints the classes as numbered entries and not as a table.
juce::var describeIdentity (const FactoryInfo& factory)
{
    juce::Array<juce::var> classes;
    for (const auto& c : factory.classes)
        classes.add (object ({ { "category", c.category },
                               { "name", c.name },
                               { "subCategories", strings (c.subCategories) },
                               { "vendor", c.vendor },
                               { "version", c.version },
                               { "sdkVersion", c.sdkVersion },
                               { "classId", c.classId },
                               { "cardinality", c.cardinality },
                               { "classFlags", (int) c.classFlags } }));

    return object ({ { "vendor", factory.vendor },
                     { "url", factory.url },
                     { "email", factory.email },
                     { "factoryFlags", factory.flags },
                     { "classes", classes } });
}

juce::var describeParameters (HostedPlugin& plugin)
{
    auto& instance = plugin.getInstance();
    // Null when the plug-in names no bypass parameter; the comparison below is then false for each
    // parameter.
    const auto* bypass = instance.getBypassParameter();

    juce::Array<juce::var> result;
    for (auto* parameter : instance.getParameters())
    {
        const auto label = parameter->getLabel();
        // The ends of the range are the normalised values 0 and 1 put into words by the plug-in
        // itself, so the report needs no knowledge of its units or scaling. Asking for these texts
        // leaves the parameter's value alone.
        result.add (object ({ { "id", hostParameterId (*parameter) },
                              { "name", parameter->getName (1024) },
                              { "label", label },
                              { "minimum", withLabel (parameter->getText (0.0f, 1024), label) },
                              { "maximum", withLabel (parameter->getText (1.0f, 1024), label) },
                              { "default", withLabel (parameter->getText (parameter->getDefaultValue(), 1024), label) },
                              { "steps", vst3StepCount (*parameter) },
                              { "automatable", parameter->isAutomatable() },
                              { "hostBypass", parameter == bypass } }));
    }
    return result;
}

juce::var describeBuses (HostedPlugin& plugin)
{
    auto& instance = plugin.getInstance();
    // The layouts are tried on an instance that is not prepared for playback, and it stays that
    // way on return.
    instance.releaseResources();

    const auto current = instance.getBusesLayout();
    juce::Array<juce::var> accepted, refused;
    for (const auto& in : layoutCandidates)
    {
        for (const auto& out : layoutCandidates)
        {
            // Each trial starts from the current layout and replaces just bus 0 on both sides, so
            // further buses such as a side chain keep theirs. Six candidates each way give 36
            // pairs.
            auto layout = current;
            // Without a main bus on either side there is nothing to replace; both lists then stay
            // empty.
            if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
                continue;
            layout.inputBuses.getReference (0) = in.set;
            layout.outputBuses.getReference (0) = out.set;
            const auto name = juce::String (in.name) + " -> " + out.name;
            (instance.checkBusesLayoutSupported (layout) ? accepted : refused).add (name);
        }
    }

    return object ({ { "input", describeBus (instance.getBus (true, 0)) },
                     { "output", describeBus (instance.getBus (false, 0)) },
                     { "accepted", accepted },
                     { "refused", refused } });
}

juce::var describeLatency (HostedPlugin& plugin, double sampleRate, int blockSize)
{
    // Preparing comes first because latency may depend on the sample rate and block size. The
    // parameter values are read after settling too, so the report shows the latency next to the
    // settings it belongs to.
    plugin.prepare (sampleRate, blockSize);
    plugin.settle (300);

    return object ({ { "sampleRate", sampleRate },
                     { "blockSize", blockSize },
                     { "parameters", strings (describeParameterValues (plugin)) },
                     { "latencySamples", plugin.getInstance().getLatencySamples() },
                     { "latencyNotifications", plugin.getLatencyNotifications() } });
}

// Applies the settings in list order and stops at the first failure. Settings before the failing
// one stay applied, so a caller that gets false should not go on using the instance as if nothing
// had changed. An empty list succeeds.
bool applyParameterSettings (HostedPlugin& plugin, const std::vector<ParameterSetting>& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        auto* parameter = plugin.findParameter (setting.key);
        if (parameter == nullptr)
        {
            // The message lists the names the plug-in does have, so a mistyped key can be
            // corrected from the error alone.
            juce::StringArray names;
            for (auto* p : plugin.getInstance().getParameters())
                names.add (p->getName (1024).quoted());
            error = "the plug-in has no parameter " + setting.key.quoted() + " (it has " + names.joinIntoString (", ") + ")";
            return false;
        }
        if (! plugin.setParameterFromText (*parameter, setting.value, error))
            return false;
    }
    return true;
}

juce::StringArray describeParameterValues (HostedPlugin& plugin)
{
    juce::StringArray result;
    for (auto* parameter : plugin.getInstance().getParameters())
        result.add (parameter->getName (1024) + " " + withLabel (parameter->getCurrentValueAsText(), parameter->getLabel()));
    return result;
}
