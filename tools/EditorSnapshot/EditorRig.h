#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <memory>

// Points HOME at a fresh temporary folder for its lifetime, so that opening editors neither
// reads nor writes the user's own settings and feedback files.
class TemporaryUserFolder
{
public:
    TemporaryUserFolder();
    ~TemporaryUserFolder();

private:
    juce::File folder;
    juce::String previousHome;
};

// A prepared processor and its editor, opened as a host opens them at a given width, in the
// skin the user folder's settings name, with the opening fade already over.
class EditorRig
{
public:
    EditorRig (bool vintageSkin, int width);
    ~EditorRig();

    // Plays a 50 Hz sine at Hysteresis 100 % and lets the scope follow it in step with the
    // audio: one tick and one repaint of the scope per 33 ms of sound, as a window would.
    void playSine (double seconds);

    juce::Image snapshot (float scale = 1.0f);

    juce::Component& getEditor() noexcept { return *editor; }
    QVScopeComponent& getScope() noexcept { return *scope; }

private:
    void processBlock();

    std::unique_ptr<PluginProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    QVScopeComponent* scope = nullptr;
    juce::AudioBuffer<float> buffer;
    juce::int64 samplesPlayed = 0;
};
