/*
 * Declares the editor that owns the controls of both skins, the scope and the beta feedback card.
 * Drawing enters through SkinContent, which hands both of its paint passes back to the editor's
 * private methods. Feedback runs as a loop: startFeedback arms feedbackCheckTimer, each check
 * weighs the stored state against the clock and puts up or takes down the card, and closing a card
 * runs the same check again. Some members refer to others, so the order of declaration, and with
 * it the reverse order of destruction, matters.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/BetaFeedbackCard.h"
#include "editor/CachedLayer.h"
#include "editor/KnobGroup.h"
#include "editor/ModernLookAndFeel.h"
#include "editor/QVScopeComponent.h"
#include "editor/SegmentedSelector.h"
#include "editor/VintageLookAndFeel.h"
#include "feedback/FeedbackFiles.h"
#include "processor/JuceCompat.h"

class PluginProcessor;

// The title's font in both skins: bold Figtree with wide letter spacing.
juce::Font getTitleFont();

// The plug-in window. Everything visible lives in one content component laid out in the
// square design space and scaled to the window, which stays square between 450 and 1200
// pixels; the width travels with the project through the processor.
class PluginEditor : public juce::AudioProcessorEditor,
                     private juce::Timer
{
public:
    explicit PluginEditor (PluginProcessor&);
    ~PluginEditor() override;

    void resized() override;

    static constexpr int minimumWidth = 450;
    static constexpr int maximumWidth = 1200;

private:
    friend struct EditorTestAccess;

    // JUCE calls paint before the child components draw and paintOverChildren after them, so
    // whatever the second pass draws lies on top of the controls.
    struct SkinContent : public juce::Component
    {
        explicit SkinContent (PluginEditor& owner) : editor (owner) {}

        void paint (juce::Graphics& g) override { editor.paintContent (g); }
        void paintOverChildren (juce::Graphics& g) override { editor.paintContentOverChildren (g); }

        PluginEditor& editor;
    };

    // Belongs to the inherited juce::Timer. The feedback checks run on a timer object of their
    // own, so a new rate here leaves them alone.
    void timerCallback() override;

    void loadLogos();
    void setupKnob (KnobGroup& group, const juce::String& parameterID, const juce::String& displayName, juce::uint32 arcColour);
    void setupInputOutputLink();
    void onInputDragStart();
    void onInputValueChange();
    void onInputDragEnd();
    void endOpenLinkGesture();

    void setupSelectors();
    void setupBypassSwitches();
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
        addBypassSwitch (juce::ToggleButton&, const juce::String& componentID, const juce::String& tooltip);
    void setupSkinButton();
    void layOutContent();
    void saveEditorWidth();
    void applySkin();
    void applySkinToKnob (KnobGroup&, juce::LookAndFeel&);
    void setVintageSkin (bool vintage);

    void paintContent (juce::Graphics&);
    int backgroundKey() const;
    void paintBackground (juce::Graphics&);
    void paintModernBackground (juce::Graphics&);
    void paintVintageFaceplate (juce::Graphics&);
    void paintContentOverChildren (juce::Graphics&);
    void paintVintageLighting (juce::Graphics&);
    void drawLogo (juce::Graphics&, bool vintage);

    void startFeedback();
    void onFeedbackCheckTimer();
    void updateFeedbackCard();
    void showFeedbackCard (FeedbackStage, const juce::File& folder);
    void sendFeedback (FeedbackStage, const juce::File& folder, const juce::String& text);
    // Checks again right after removing the card, so a stage still open after a failed store
    // brings up a new card at once.
    void closeFeedbackCard();
    void removeFeedbackCard();

    float fadeAlpha = 0.0f;
    PluginProcessor& processor;
    // Both are declared ahead of the controls and therefore destroyed after them, so no control is
    // left with a look-and-feel that is gone.
    ModernLookAndFeel modernLookAndFeel;
    VintageLookAndFeel vintageLookAndFeel;
    SkinContent content { *this };
    std::unique_ptr<BetaFeedbackCard> feedbackCard;
    std::unique_ptr<kv::TimedCallback> feedbackCheckTimer;
    // Text of a card whose store failed. showFeedbackCard moves it into the next card and leaves
    // this empty.
    juce::String unsentFeedbackText;
    bool constructed = false;
    bool vintageSkin = true;
    juce::Image faceplate;
    juce::Image bypassPatch[2];
    std::unique_ptr<juce::Drawable> logo[2];
    juce::TextButton skinButton;
    juce::ToggleButton vintageBypass;
    // Must stay below its button: the attachment refers to the button and has to be destroyed
    // first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> vintageBypassAttachment;
    juce::RangedAudioParameter* outputGainParam = nullptr;
    bool linkActive = false;
    double inputAtDragStart = 0.0;
    float outputDbAtDragStart = 0.0f;
    KnobGroup inputKnob;
    KnobGroup outputKnob;
    KnobGroup hysteresisKnob;
    SegmentedSelector characterSelector;
    SegmentedSelector oversamplingSelector;
    juce::ToggleButton modernBypass;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> modernBypassAttachment;
    QVScopeComponent scope;
    juce::TooltipWindow tooltipWindow { this, 650 };
    juce::ComponentBoundsConstrainer constrainer;
    CachedLayer background { CachedLayer::Kind::opaque };
    CachedLayer vintageLighting { CachedLayer::Kind::translucent };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};
