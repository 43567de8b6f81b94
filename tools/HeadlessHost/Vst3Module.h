#pragma once

#include <juce_core/juce_core.h>

namespace Steinberg
{
    class IPluginFactory;
}

// A VST3 module binary, loaded and entered as a host does, for as long as this object lives.
// Entering is counted by the module itself, so this may coexist with JUCE's own loading.
class Vst3Module
{
public:
    Vst3Module() = default;
    ~Vst3Module();
    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    bool open (const juce::File& binary, juce::String& error);

    // The module's factory with a reference the caller releases, or null.
    Steinberg::IPluginFactory* getFactory();

private:
    using Exit = bool (*)();
    juce::DynamicLibrary library;
    Exit exit = nullptr;
    bool entered = false;
};

// The platform's binary inside a bundle folder; a plain file is returned as it is.
juce::File moduleBinaryOf (const juce::File& bundle);
