#pragma once

#include <gtest/gtest.h>

#include "EditorTestAccess.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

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
