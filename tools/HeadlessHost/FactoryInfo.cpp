/*
 * Opens a module's binary, asks its factory for the vendor record and the class records, and
 * copies them into JUCE types, so the result holds no pointers into the module. Two overloads map
 * the newer and the older class record onto one struct. No class is instantiated on the way, and a
 * module that does not open or has no factory gives nullopt.
 */
#include "FactoryInfo.h"

#include "Vst3Module.h"

#include <pluginterfaces/base/ipluginbase.h>

namespace
{
    juce::String fromBuffer (const char* text, size_t capacity)
    {
        // The SDK's text fields are fixed-size arrays; strnlen stops at the end of the array when
        // a full field has no terminator.
        return juce::String::fromUTF8 (text, (int) strnlen (text, capacity));
    }

    template <size_t capacity>
    juce::String fromBuffer (const Steinberg::char8 (&text)[capacity])
    {
        return fromBuffer (text, capacity);
    }

    juce::String classIdString (const Steinberg::TUID cid)
    {
        // The string form takes 32 characters and a terminator, so 64 leaves room.
        char text[64] {};
        Steinberg::FUID::fromTUID (cid).toString (text);
        return juce::String (text);
    }

    ClassInfo toClassInfo (const Steinberg::PClassInfo2& info)
    {
        ClassInfo result;
        result.classId = classIdString (info.cid);
        result.category = fromBuffer (info.category);
        result.name = fromBuffer (info.name);
        result.subCategories = juce::StringArray::fromTokens (fromBuffer (info.subCategories), "|", {});
        result.vendor = fromBuffer (info.vendor);
        result.version = fromBuffer (info.version);
        result.sdkVersion = fromBuffer (info.sdkVersion);
        result.cardinality = info.cardinality;
        result.classFlags = info.classFlags;
        return result;
    }

    ClassInfo toClassInfo (const Steinberg::PClassInfo& info)
    {
        ClassInfo result;
        result.classId = classIdString (info.cid);
        result.category = fromBuffer (info.category);
        result.name = fromBuffer (info.name);
        // The older record carries nothing more, so vendor, version and the other text fields stay
        // empty and classFlags stays 0.
        result.cardinality = info.cardinality;
        return result;
    }
}

std::optional<FactoryInfo> readFactoryInfo (const juce::File& bundle, juce::String& error)
{
    const auto binary = moduleBinaryOf (bundle);
    Vst3Module module;
    if (! module.open (binary, error))
        return std::nullopt;

    auto* factory = module.getFactory();
    if (factory == nullptr)
    {
        error = binary.getFileName().quoted() + " has no VST3 plug-in factory";
        return std::nullopt;
    }

    FactoryInfo result;
    Steinberg::PFactoryInfo factoryInfo {};
    if (factory->getFactoryInfo (&factoryInfo) == Steinberg::kResultOk)
    {
        result.vendor = fromBuffer (factoryInfo.vendor);
        result.url = fromBuffer (factoryInfo.url);
        result.email = fromBuffer (factoryInfo.email);
        result.flags = factoryInfo.flags;
    }

    Steinberg::IPluginFactory2* factory2 = nullptr;
    factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2));

    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info2 {};
        Steinberg::PClassInfo info {};
        // The richer record is preferred, class by class. A class that answers neither call is
        // left out, so the list can be shorter than countClasses().
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
            result.classes.push_back (toClassInfo (info2));
        else if (factory->getClassInfo (i, &info) == Steinberg::kResultOk)
            result.classes.push_back (toClassInfo (info));
    }

    // Both references are given back while module is still in scope.
    if (factory2 != nullptr)
        factory2->release();
    factory->release();
    return result;
}
