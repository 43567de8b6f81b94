/*
 * Loads the built plug-in and checks the bus names, default layouts and channel layouts that
 * describeBuses reports.
 */
#include "IntegrationSupport.h"

#include "PluginReport.h"

TEST (Buses, OnlyMonoToMonoAndStereoToStereoAreAccepted)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto buses = describeBuses (*plugin);
    EXPECT_EQ (buses["input"]["name"].toString(), "Input");
    EXPECT_EQ (buses["output"]["name"].toString(), "Output");
    EXPECT_EQ (buses["input"]["defaultLayout"].toString(), "Stereo");
    EXPECT_EQ (buses["output"]["defaultLayout"].toString(), "Stereo");

    const auto accepted = *buses["accepted"].getArray();
    // Compares the whole list, so an extra accepted layout or another order fails too. The refused
    // list below only has to contain the named layouts.
    EXPECT_EQ (accepted, (juce::Array<juce::var> { "mono -> mono", "stereo -> stereo" }));
    for (const auto* refused : { "mono -> stereo", "stereo -> mono", "quadraphonic -> quadraphonic", "5.1 -> stereo" })
        EXPECT_TRUE (buses["refused"].getArray()->contains (refused)) << refused;
}
