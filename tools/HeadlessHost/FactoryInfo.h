#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What a VST3 module's factory says about itself, read straight from the module's entry
// points as a host's scanner does.
struct ClassInfo
{
    juce::String classId; // 32 hex digits, in the VST3 SDK's FUID string form
    juce::String category;
    juce::String name;
    juce::StringArray subCategories;
    juce::String vendor;
    juce::String version;
    juce::String sdkVersion;
    int cardinality = 0;
    juce::uint32 classFlags = 0;
};

struct FactoryInfo
{
    juce::String vendor;
    juce::String url;
    juce::String email;
    int flags = 0;
    std::vector<ClassInfo> classes;
};

std::optional<FactoryInfo> readFactoryInfo (const juce::File& bundle, juce::String& error);
