#pragma once

#include "EditorFixture.h"

#include "editor/SkinSettings.h"
#include "editor/UiFont.h"

#include <cstdlib>

#include "../UniqueTempFolder.h"

// A user who has never opened the plug-in: HOME points at an empty folder of the test's own.
class FreshUserFolder
{
public:
    FreshUserFolder()
        : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~FreshUserFolder()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    const juce::File home { createUniqueTempFolder ("kv-user") };

private:
    juce::String previousHome;
};

class SkinFixture : public testing::Test
{
protected:
    static juce::Component& child (PluginEditor& editor, const char* id)
    {
        auto* found = EditorTestAccess::content (editor).findChildWithID (id);
        if (found == nullptr)
            throw std::runtime_error (std::string ("no child with ID ") + id);
        return *found;
    }

    static juce::TextButton& skinButton (PluginEditor& editor) { return dynamic_cast<juce::TextButton&> (child (editor, "skin")); }

    static void clickSkinButton (PluginEditor& editor) { skinButton (editor).onClick(); }

    static void finishFade (PluginEditor& editor)
    {
        while (EditorTestAccess::isFadeRunning (editor))
            EditorTestAccess::tickFade (editor);
    }

    // The design space as the window shows it, controls and overlays included.
    static juce::Image snapshotContent (PluginEditor& editor, float scale = 1.0f)
    {
        auto& content = EditorTestAccess::content (editor);
        return content.createComponentSnapshot (content.getLocalBounds(), true, scale);
    }

    // The whole window at its size, as a display with the given pixel scale shows it.
    static juce::Image snapshotWindow (PluginEditor& editor, float scale)
    {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
    }

    static void writeSettingsFile (const juce::String& text)
    {
        const auto file = getSettingsFile();
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    static EditorPtr openEditorInSkin (PluginProcessor& processor, bool vintage)
    {
        saveVintageSkinSetting (vintage);
        auto editor = openEditor (processor);
        finishFade (*editor);
        return editor;
    }

    FreshUserFolder user;
    PluginProcessor processor;
};
