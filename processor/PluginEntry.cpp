#include "processor/PluginProcessor.h"

// PluginProcessor is over-aligned; C++17's aligned new allocates (and on a throwing
// constructor frees) it with that alignment.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
