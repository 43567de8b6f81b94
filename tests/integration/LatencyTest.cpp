/*
 * Checks the latency the plug-in reports and how often it tells the host about it. The tests
 * change oversampling, let the plug-in settle so that its notifications can arrive, and then
 * compare the latency and the counters. The counters run on through a test, so later steps compare
 * against values taken earlier.
 */
#include "IntegrationSupport.h"

namespace
{
    void setOversampling (HostedPlugin& plugin, const char* value)
    {
        juce::String error;
        auto* parameter = plugin.findParameter ("oversampling");
        ASSERT_NE (parameter, nullptr);
        ASSERT_TRUE (plugin.setParameterFromText (*parameter, value, error)) << error;
    }
}

TEST (Latency, FourTimesOversamplingReports39AndEachSwitchReportsOnce)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    plugin->prepare (48000.0, 512);
    plugin->settle (300);
    EXPECT_EQ (plugin->getInstance().getLatencySamples(), 39);
    EXPECT_EQ (plugin->getLatencyNotifications(), 1);

    // Preparing again with the same settings changes nothing the host has to hear about.
    const auto restarts = plugin->getRestartNotifications();
    plugin->prepare (48000.0, 512);
    plugin->settle (300);
    EXPECT_EQ (plugin->getInstance().getLatencySamples(), 39);
    EXPECT_EQ (plugin->getRestartNotifications(), restarts);

    struct Step
    {
        const char* oversampling;
        int latency;
    };
    // The first report is already counted, so this starts at 1 and each step expects one more. In
    // the first step it becomes 2 and restarts + 2 - 1 asks for one restart beyond those counted
    // before.
    auto notifications = plugin->getLatencyNotifications();
    for (const auto step : { Step { "Off", 0 }, Step { "4x", 39 }, Step { "Off", 0 } })
    {
        setOversampling (*plugin, step.oversampling);
        plugin->settle (400);
        EXPECT_EQ (plugin->getInstance().getLatencySamples(), step.latency) << step.oversampling;
        EXPECT_EQ (plugin->getLatencyNotifications(), ++notifications) << step.oversampling;
        EXPECT_EQ (plugin->getRestartNotifications(), restarts + notifications - 1) << step.oversampling;
    }
}

TEST (Latency, OversamplingOffBeforeTheFirstPrepareReportsNothing)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    // Outside processing a host's parameter change reaches the plug-in through its controller.
    setOversampling (*plugin, "Off");
    // The change has to arrive before prepare; otherwise the default of 4x could still apply and
    // report its latency of 39.
    plugin->pumpMessages (200);

    plugin->prepare (48000.0, 512);
    plugin->settle (300);
    EXPECT_EQ (plugin->getInstance().getLatencySamples(), 0);
    // With oversampling already off, the latency is 0 from the start, so there is no change to
    // announce.
    EXPECT_EQ (plugin->getLatencyNotifications(), 0);
    EXPECT_EQ (plugin->getRestartNotifications(), 0);
}
