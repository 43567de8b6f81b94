#pragma once

#include <gtest/gtest.h>

#include "editor/PluginEditor.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

// Reaches the editor's private parts the way JUCE and the user would see them.
struct EditorTestAccess
{
    static juce::Component& content (PluginEditor& e) { return e.content; }
    static KnobGroup& inputKnob (PluginEditor& e) { return e.inputKnob; }
    static KnobGroup& outputKnob (PluginEditor& e) { return e.outputKnob; }
    static KnobGroup& hysteresisKnob (PluginEditor& e) { return e.hysteresisKnob; }
    static juce::ComponentBoundsConstrainer& constrainer (PluginEditor& e) { return e.constrainer; }
    static juce::TooltipWindow& tooltipWindow (PluginEditor& e) { return e.tooltipWindow; }
    static juce::Drawable* logo (PluginEditor& e, int index) { return e.logo[index].get(); }
    static void applySkin (PluginEditor& e) { e.applySkin(); }
    static void setVintageSkin (PluginEditor& e, bool vintage) { e.setVintageSkin (vintage); }
    static bool vintageSkin (PluginEditor& e) { return e.vintageSkin; }
    static float fadeAlpha (PluginEditor& e) { return e.fadeAlpha; }
    static void tickFade (PluginEditor& e) { e.timerCallback(); }
    static bool isFadeRunning (PluginEditor& e) { return e.isTimerRunning(); }
    static int fadeInterval (PluginEditor& e) { return e.getTimerInterval(); }
    static SegmentedSelector& characterSelector (PluginEditor& e) { return e.characterSelector; }
    static SegmentedSelector& oversamplingSelector (PluginEditor& e) { return e.oversamplingSelector; }
    static const juce::Image& faceplate (PluginEditor& e) { return e.faceplate; }
    static const juce::Image& bypassPatch (PluginEditor& e, int index) { return e.bypassPatch[index]; }
    static void paintBackground (PluginEditor& e, juce::Graphics& g) { e.paintContent (g); }
    static void paintOverlays (PluginEditor& e, juce::Graphics& g) { e.paintContentOverChildren (g); }
    static void checkFeedbackCard (PluginEditor& e) { e.updateFeedbackCard(); }
};

// What the host hears from the processor: gestures, parameter values (in the parameter's
// own units) and "the project changed" notices, in the order they arrive.
struct HostEventRecorder : public juce::AudioProcessorListener
{
    struct Event
    {
        enum Kind { begin, value, end };
        Kind kind;
        juce::String parameterID;
        float plainValue = 0.0f;
    };

    explicit HostEventRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostEventRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float normalised) override
    {
        auto* param = parameter (index);
        events.push_back ({ Event::value, param->getParameterID(), param->convertFrom0to1 (normalised) });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::begin, parameter (index)->getParameterID() });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::end, parameter (index)->getParameterID() });
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        changeNotices.push_back (details);
    }

    juce::RangedAudioParameter* parameter (int index) const
    {
        return static_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
    std::vector<ChangeDetails> changeNotices;
};

// Opens and closes editors as a host does: through the processor, deleting each editor
// before the processor.
struct EditorDeleter
{
    void operator() (PluginEditor* editor) const
    {
        editor->getAudioProcessor()->editorBeingDeleted (editor);
        delete editor;
    }
};

using EditorPtr = std::unique_ptr<PluginEditor, EditorDeleter>;

inline EditorPtr openEditor (PluginProcessor& processor)
{
    return EditorPtr (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
}

inline void setPlainValue (PluginProcessor& processor, const juce::String& id, float plainValue)
{
    auto* param = processor.valueTreeState.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline float plainValue (PluginProcessor& processor, const juce::String& id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}

// A mouse event as JUCE delivers it to a component; every event gets a later time stamp, so
// the slider never takes one for a duplicate.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                      int clicks, bool dragged, juce::Point<float> mouseDownPosition = {})
{
    static int eventCount = 0;
    const auto time = juce::Time::getCurrentTime() + juce::RelativeTime::milliseconds (++eventCount);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, time, mouseDownPosition, time, clicks, dragged };
}
