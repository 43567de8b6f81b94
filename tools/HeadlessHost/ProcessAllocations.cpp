/*
 * Plays a continuous tone through the plug-in in phases of equal length and adds up the
 * allocations and frees seen during the process calls of each phase. The first phase leaves the
 * parameters alone; then each parameter gets two phases, one after moving it and one after moving
 * it back. The phases are collected first and turned into report rows at the end.
 */
#include "ProcessAllocations.h"

#include "AllocationCounter.h"

namespace
{
    // The same number of blocks in each phase keeps the counts comparable between rows.
    constexpr int blocksPerPhase = 64;

    struct Phase
    {
        juce::String name;
        AllocationCounter::Counts counts;
    };

    // The start is an absolute sample position, so the sine runs on without a jump from one block
    // to the next. A jump would be a change in the signal that the steady phase is meant to be
    // free of.
    void fillWithTone (juce::AudioBuffer<float>& buffer, double sampleRate, juce::int64 start)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) (start + i) / sampleRate);
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }

    // The value a change moves to: the next choice of a listed parameter, else three quarters.
    float changedValue (const juce::AudioProcessorParameter& parameter)
    {
        const auto value = parameter.getValue();
        if (parameter.isDiscrete() || parameter.isBoolean())
        {
            // At least 2 steps, so the division below cannot be by zero. A switch at 0 moves to 1
            // / (2 - 1) = 1, and a list of three at its first choice moves to 1 / (3 - 1) = 0.5.
            const auto steps = juce::jmax (2, parameter.getNumSteps());
            return value >= 0.5f ? 0.0f : 1.0f / (float) (steps - 1);
        }
        return value > 0.5f ? 0.25f : 0.75f;
    }
}

juce::var measureProcessAllocations (HostedPlugin& plugin, double sampleRate, int blockSize)
{
    plugin.prepare (sampleRate, blockSize);
    plugin.settle (200);

    juce::AudioBuffer<float> buffer (plugin.getNumChannels(), blockSize);
    juce::int64 position = 0;
    std::vector<Phase> phases;

    const auto run = [&] (const juce::String& name)
    {
        Phase phase { name, {} };
        for (int i = 0; i < blocksPerPhase; ++i)
        {
            // The tone is written before the scope opens, so the work of the test itself stays out
            // of the counts.
            fillWithTone (buffer, sampleRate, position);
            position += blockSize;

            AllocationCounter::Scope scope;
            plugin.process (buffer);
            const auto counts = scope.counts();
            phase.counts.allocations += counts.allocations;
            phase.counts.frees += counts.frees;
        }
        phases.push_back (phase);
    };

    run ("steady");
    for (auto* parameter : plugin.getInstance().getParameters())
    {
        // Kept so that the second phase can restore it, which lets the next parameter be measured
        // from the same starting point.
        const auto original = parameter->getValue();
        const auto name = parameter->getName (1024);
        parameter->setValueNotifyingHost (changedValue (*parameter));
        // The label is built after the change, so it carries the text of the new value.
        run (name + " to " + parameter->getCurrentValueAsText());
        parameter->setValueNotifyingHost (original);
        run (name + " back to " + parameter->getCurrentValueAsText());
        // Work the plug-in hands to its message thread (an oversampling switch) ends here.
        plugin.settle (150);
    }

    juce::Array<juce::var> rows;
    for (const auto& phase : phases)
    {
        // Rows hold plain values without nesting, which lets reportToText print the phases as one
        // table.
        auto* row = new juce::DynamicObject();
        row->setProperty ("phase", phase.name);
        row->setProperty ("blocks", blocksPerPhase);
        row->setProperty ("allocations", (juce::int64) phase.counts.allocations);
        row->setProperty ("frees", (juce::int64) phase.counts.frees);
        rows.add (juce::var (row));
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("sampleRate", sampleRate);
    result->setProperty ("blockSize", blockSize);
    result->setProperty ("counterSeesPlugIn", AllocationCounter::seesLoadedModules());
    result->setProperty ("phases", rows);
    return juce::var (result);
}
