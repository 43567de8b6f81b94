#include "editor/SkinSettings.h"

#include "processor/Parameters.h"

namespace
{
constexpr const char* vintageSkinKey = "vintageSkin";
} // namespace

juce::PropertiesFile::Options makeSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = pluginName;
    options.filenameSuffix = "settings";
    options.folderName = vendorName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Never saved by a timer: the writer saves explicitly.
    options.millisecondsBeforeSaving = -1;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

// JUCE's own rule puts the file straight into the home folder on Linux; this keeps it beside
// the plug-in's other per-user files. On Windows both give the same file.
juce::File getSettingsFile()
{
    const auto applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (applicationData == juce::File())
        return {};

    const auto options = makeSettingsOptions();
    return applicationData.getChildFile (options.folderName)
        .getChildFile (options.applicationName + "." + options.filenameSuffix);
}

bool loadVintageSkinSetting()
{
    const juce::PropertiesFile settings (getSettingsFile(), makeSettingsOptions());
    return settings.getBoolValue (vintageSkinKey, true);
}

void saveVintageSkinSetting (bool vintage)
{
    juce::PropertiesFile settings (getSettingsFile(), makeSettingsOptions());
    settings.setValue (vintageSkinKey, juce::var (vintage));
    settings.saveIfNeeded();
}
