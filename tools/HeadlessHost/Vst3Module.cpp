/*
 * Finds the platform's binary inside a VST3 bundle, loads it, passes its module entry and hands
 * out its factory. getFactory() yields null until open() has succeeded, and the destructor calls
 * the module's exit only when the entry was passed.
 */
#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
#if JUCE_WINDOWS
    constexpr auto architectureFolder = "x86_64-win";
    constexpr auto binaryExtension = ".vst3";
#elif defined(__aarch64__)
    constexpr auto architectureFolder = "aarch64-linux";
    constexpr auto binaryExtension = ".so";
#else
    constexpr auto architectureFolder = "x86_64-linux";
    constexpr auto binaryExtension = ".so";
#endif
}

juce::File moduleBinaryOf (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return bundle;

    // On x86-64 Linux, Foo.vst3 gives Foo.vst3/Contents/x86_64-linux/Foo.so.
    return bundle.getChildFile ("Contents")
        .getChildFile (architectureFolder)
        .getChildFile (bundle.getFileNameWithoutExtension() + binaryExtension);
}

bool Vst3Module::open (const juce::File& binary, juce::String& error)
{
    if (! binary.existsAsFile())
    {
        error = "no plug-in binary at " + binary.getFullPathName().quoted();
        return false;
    }
    if (! library.open (binary.getFullPathName()))
    {
        error = "cannot load " + binary.getFullPathName().quoted();
        return false;
    }

#if JUCE_WINDOWS
    // A Windows module's entry point is optional.
    using Entry = bool (*)();
    auto entry = reinterpret_cast<Entry> (library.getFunction ("InitDll"));
    exit = reinterpret_cast<Exit> (library.getFunction ("ExitDll"));
    // A missing InitDll counts as entered; one that returns false does not.
    entered = entry == nullptr || entry();
#else
    using Entry = bool (*) (void*);
    auto entry = reinterpret_cast<Entry> (library.getFunction ("ModuleEntry"));
    exit = reinterpret_cast<Exit> (library.getFunction ("ModuleExit"));
    // Here a missing entry is a failure, and the entry receives the native handle of the loaded
    // library.
    entered = entry != nullptr && entry (library.getNativeHandle());
#endif

    if (! entered)
        error = binary.getFileName().quoted() + " refused to initialise (its module entry failed)";
    return entered;
}

Steinberg::IPluginFactory* Vst3Module::getFactory()
{
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
    return entered && getFactory != nullptr ? getFactory() : nullptr;
}

Vst3Module::~Vst3Module()
{
    // The body runs before the library member is destroyed, so the code that exit points to is
    // still loaded.
    if (entered && exit != nullptr)
        exit();
}
