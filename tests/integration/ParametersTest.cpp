/*
 * Checks the parameters as a host sees them, in three steps: what each one declares, how typed
 * gain text is rounded and limited, and which settings the headless host refuses. The tests use
 * two routes: getValueForText on the parameter pulls a number into range, while
 * applyParameterSettings turns the same kind of value down with an explanation.
 */
#include "IntegrationSupport.h"

#include "PluginReport.h"

TEST (Parameters, HostSeesSixInOrderWithRangesStepsDefaultsAndFlags)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Expected
    {
        // Also the source of the numeric VST3 ID checked below, which is this string's hash with
        // the top bit cleared.
        const char* stringId;
        const char* name;
        const char* minimum;
        const char* maximum;
        const char* defaultValue;
        int steps; // VST3 step count, 0 for a continuous parameter
        bool automatable;
        bool hostBypass;
    };
    // Listed in the host's order, because rows are matched by index. Steps count the intervals
    // between values, so three modes have 2 and a switch has 1. Oversampling runs from 4x to Off,
    // which makes 4x its minimum as well as its default.
    const Expected expected[] = {
        { "inputGain", "Input Gain", "-40.0 dB", "20.0 dB", "0.0 dB", 0, true, false },
        { "outputGain", "Output Gain", "-40.0 dB", "20.0 dB", "0.0 dB", 0, true, false },
        { "crossover", "Hysteresis", "0.0 %", "100.0 %", "0.0 %", 0, true, false },
        { "preset", "Character", "Mode 1", "Mode 3", "Mode 1", 2, true, false },
        { "bypass", "Bypass", "Off", "On", "Off", 1, true, true },
        { "oversampling", "Oversampling", "4x", "Off", "4x", 1, false, false },
    };

    const auto parameters = describeParameters (*plugin);
    ASSERT_EQ (parameters.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        const auto& p = parameters[i];
        const auto& e = expected[i];
        SCOPED_TRACE (e.stringId);
        EXPECT_EQ (p["name"].toString(), e.name);
        EXPECT_EQ (p["minimum"].toString(), e.minimum);
        EXPECT_EQ (p["maximum"].toString(), e.maximum);
        EXPECT_EQ (p["default"].toString(), e.defaultValue);
        EXPECT_EQ ((int) p["steps"], e.steps);
        EXPECT_EQ ((bool) p["automatable"], e.automatable);
        EXPECT_EQ ((bool) p["hostBypass"], e.hostBypass);
        // JUCE derives the VST3 ID from the string ID, so renaming an ID would break projects.
        EXPECT_EQ (p["id"].toString(), juce::String ((juce::uint32) juce::String (e.stringId).hashCode() & 0x7fffffffu));
        // Compares pointers: the lookup by string ID must give the very object that JUCE lists at
        // this index.
        EXPECT_EQ (plugin->findParameter (e.stringId), plugin->getInstance().getParameters()[i]);
    }
}

TEST (Parameters, GainSnapsToItsTenthOfADecibelGridAndItsRange)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* gain = plugin->findParameter ("inputGain");
    ASSERT_NE (gain, nullptr);

    struct Case
    {
        const char* typed;
        const char* shown;
    };
    // The first three go to the nearest tenth, so 1.234 becomes 1.2 and -39.96 becomes -40.0; the
    // last two lie outside the range and end at its limits.
    for (const auto c : { Case { "1.234", "1.2" }, Case { "-39.96", "-40.0" }, Case { "19.99", "20.0" },
                          Case { "100", "20.0" }, Case { "-100", "-40.0" } })
        EXPECT_EQ (gain->getText (gain->getValueForText (c.typed), 64), c.shown) << c.typed;
}

TEST (Parameters, HostRefusesValuesAParameterDoesNotTake)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    struct Case
    {
        const char* key;
        const char* value;
        const char* complaint;
    };
    // Keys may be the shown name or the string ID. A gain of 30 is refused here instead of being
    // pulled down to 20.0, and each complaint has to say what would be accepted or which key is
    // unknown.
    const Case cases[] = {
        { "Input Gain", "30", "-40.0 to 20.0 dB" },
        { "inputGain", "loud", "takes a number" },
        { "Character", "Mode 4", "\"Mode 1\", \"Mode 2\", \"Mode 3\"" },
        { "bypass", "maybe", "\"Off\", \"On\"" },
        { "Drive", "5", "no parameter \"Drive\"" },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (applyParameterSettings (*plugin, { { c.key, c.value } }, error)) << c.key;
        EXPECT_TRUE (error.contains (c.complaint)) << error;
    }

    juce::String error;
    // One call applies both settings; "mode 3" shows that a choice is matched without regard to
    // case.
    ASSERT_TRUE (applyParameterSettings (*plugin, { { "preset", "mode 3" }, { "Input Gain", "-12.5" } }, error)) << error;
    EXPECT_EQ (plugin->findParameter ("preset")->getCurrentValueAsText(), "Mode 3");
    EXPECT_EQ (plugin->findParameter ("inputGain")->getCurrentValueAsText(), "-12.5");
}
