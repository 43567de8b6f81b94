#include "IntegrationSupport.h"

#include "AllocationCounter.h"
#include "ProcessAllocations.h"

TEST (Allocations, CounterSeesThisThreadAndEveryLoadedModule)
{
    EXPECT_TRUE (AllocationCounter::seesLoadedModules());

    AllocationCounter::Scope scope;
    auto* volatile block = std::malloc (64);
    std::free (block);
    EXPECT_EQ (scope.counts().allocations, 1u);
    EXPECT_EQ (scope.counts().frees, 1u);
}

// JUCE 7.0.5's VST3 wrapper copies a channel mapping in every process call unless the build
// gives it the fixed header; the count covers the wrapper and the plug-in alike.
TEST (Allocations, ProcessCallsAllocateNothingWhileParametersChange)
{
    const auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto report = measureProcessAllocations (*plugin, 48000.0, 128);
    ASSERT_TRUE ((bool) report["counterSeesPlugIn"]);
    const auto& phases = *report["phases"].getArray();
    EXPECT_EQ (phases.size(), 13) << "steady, then every parameter to another value and back";
    for (const auto& phase : phases)
    {
        EXPECT_EQ ((int) phase["allocations"], 0) << phase["phase"].toString();
        EXPECT_EQ ((int) phase["frees"], 0) << phase["phase"].toString();
    }
}
