#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/EditorStyle.h"
#include "editor/SkinSettings.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
// 0 means the project holds no width yet.
int initialEditorWidth (int storedWidth)
{
    if (storedWidth == 0)
        return designSize;

    return juce::jlimit (PluginEditor::minimumWidth, PluginEditor::maximumWidth, storedWidth);
}

bool isGainParameter (const juce::String& parameterID)
{
    return parameterID == ParamIDs::inputGain || parameterID == ParamIDs::outputGain;
}

juce::String knobTooltip (const juce::String& displayName, bool isGainKnob)
{
    return displayName
         + (isGainKnob ? " (-40 to +20 dB)." : " (0 to 100%).")
         + " Drag to adjust; double-click to reset; click the value to type.";
}
} // namespace

PluginEditor::PluginEditor (PluginProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      scope (p)
{
    setLookAndFeel (&modernLookAndFeel);
    addAndMakeVisible (content);
    loadLogos();

    setupKnob (inputKnob, ParamIDs::inputGain, "Input", ivoryColour);
    setupKnob (hysteresisKnob, ParamIDs::crossover, "Hysteresis", accentColour);
    setupKnob (outputKnob, ParamIDs::outputGain, "Output", ivoryColour);
    setupInputOutputLink();

    scope.setComponentID ("qvScope");
    content.addAndMakeVisible (scope);

    setupSelectors();
    setupBypassSwitches();
    setupSkinButton();

    setConstrainer (&constrainer);
    const auto width = initialEditorWidth (processor.getEditorWidth());
    setSize (width, width);

    vintageSkin = loadVintageSkinSetting();
    applySkin();
    constructed = true;
    startFeedback();
}

PluginEditor::~PluginEditor()
{
    feedbackCheckTimer.reset();
    removeFeedbackCard();

    // The slider may still hold a drag that it ends while being destroyed; by then the
    // editor is half gone.
    inputKnob.slider.onDragEnd = nullptr;
    endOpenLinkGesture();

    for (auto* c : std::initializer_list<juce::Component*> { &inputKnob.slider, &hysteresisKnob.slider, &outputKnob.slider,
                                                             &vintageBypass, &skinButton })
        c->setLookAndFeel (nullptr);

    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
// One mark, recoloured for each skin; without it neither skin draws a logo.
void PluginEditor::loadLogos()
{
    const auto mark = juce::Drawable::createFromImageData (BinaryData::qv_mark_svg, (size_t) BinaryData::qv_mark_svgSize);

    if (mark == nullptr)
        return;

    const juce::Colour logoColours[] { juce::Colour (0xfffcf9f7), juce::Colour (0xffddd0b6) };
    for (int i = 0; i < 2; ++i)
    {
        logo[i] = mark->createCopy();
        logo[i]->replaceColour (juce::Colours::black, logoColours[i]);
    }
}

//==============================================================================
void PluginEditor::setupKnob (KnobGroup& group, const juce::String& parameterID, const juce::String& displayName,
                              juce::uint32 arcColour)
{
    const auto isGainKnob = isGainParameter (parameterID);
    auto& slider = group.slider;

    slider.setName (displayName);
    slider.setComponentID (parameterID);
    slider.setTitle (displayName);
    slider.setWantsKeyboardFocus (true);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    slider.setTooltip (knobTooltip (displayName, isGainKnob));
    slider.setVelocityBasedMode (false);
    slider.setMouseDragSensitivity (300);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 68, 20);

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xfff8f2ed));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff040302));

    // The look-and-feels read the colour back as a 64-bit integer, so it is never negative.
    slider.getProperties().set ("arcColour", (juce::int64) arcColour);
    if (isGainKnob)
        slider.getProperties().set ("zeroAtTop", true);

    content.addAndMakeVisible (slider);

    auto& label = group.label;
    label.setText (displayName, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (kv::FontOptions (13.0f, juce::Font::bold));
    label.setColour (juce::Label::textColourId, juce::Colour (0xffe6e0da));
    content.addAndMakeVisible (label);

    group.attachment.reset();
    if (processor.valueTreeState.getParameter (parameterID) != nullptr)
        group.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState,
                                                                                                  parameterID, slider);

    // After the attachment, which installs text functions of its own.
    slider.textFromValueFunction = [isGainKnob] (double value) { return knobTextFromValue (value, isGainKnob); };
    slider.valueFromTextFunction = [] (const juce::String& text) { return knobValueFromText (text); };
    slider.updateText();
}

//==============================================================================
// Every gesture on Input moves Output by the same number of decibels the other way, so that
// their sum stays as it was when the gesture began (as far as Output's range allows).
void PluginEditor::setupInputOutputLink()
{
    outputGainParam = processor.valueTreeState.getParameter (ParamIDs::outputGain);

    if (outputGainParam == nullptr)
        return;

    inputKnob.slider.onDragStart = [this] { onInputDragStart(); };
    inputKnob.slider.onValueChange = [this] { onInputValueChange(); };
    inputKnob.slider.onDragEnd = [this] { onInputDragEnd(); };
}

void PluginEditor::onInputDragStart()
{
    inputAtDragStart = inputKnob.slider.getValue();
    outputDbAtDragStart = outputGainParam->convertFrom0to1 (outputGainParam->getValue());
    outputGainParam->beginChangeGesture();
    linkActive = true;
}

void PluginEditor::onInputValueChange()
{
    if (! linkActive)
        return;

    // Always from the values at the gesture's start, so a clamp at the range's end never drifts.
    const auto target = (float) ((double) outputDbAtDragStart - (inputKnob.slider.getValue() - inputAtDragStart));
    const auto& range = outputGainParam->getNormalisableRange();
    outputGainParam->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (target)));
}

void PluginEditor::onInputDragEnd()
{
    if (! linkActive)
        return;

    linkActive = false;
    outputGainParam->endChangeGesture();
}

// The Input attachment, destroyed with the editor, would leave its own gesture open too, so
// both end here in the order a finished drag ends them.
void PluginEditor::endOpenLinkGesture()
{
    if (linkActive && outputGainParam != nullptr)
    {
        if (auto* inputGainParam = processor.valueTreeState.getParameter (ParamIDs::inputGain))
            inputGainParam->endChangeGesture();

        outputGainParam->endChangeGesture();
    }

    linkActive = false;
}

//==============================================================================
void PluginEditor::setupSelectors()
{
    characterSelector.title = "CHARACTER";
    characterSelector.setComponentID ("character");
    characterSelector.accent = juce::Colour (ivoryColour);
    characterSelector.setTooltip ("B = bloomier (N-style).  T = tighter (J-style).  C = cleaner (nanocrystalline).");
    content.addAndMakeVisible (characterSelector);

    if (auto* preset = processor.valueTreeState.getParameter (ParamIDs::preset))
        characterSelector.attachToParameter (*preset, { "B", "T", "C" }, { 1, 0, 2 });

    oversamplingSelector.title = "OVERSAMPLING";
    oversamplingSelector.setComponentID ("oversampling");
    oversamplingSelector.accent = juce::Colour (ivoryColour);
    oversamplingSelector.setTooltip ("Oversampling.  4x: best quality, 39 samples of latency (0.8 ms at 48 kHz), highest CPU.  "
                                     "OFF: zero latency and about 4x less CPU, for tracking and monitoring; "
                                     "hot, bright material can alias.");
    content.addAndMakeVisible (oversamplingSelector);

    if (auto* oversampling = processor.valueTreeState.getParameter (ParamIDs::oversampling))
    {
        oversamplingSelector.attachToParameter (*oversampling, { "4x", "OFF" }, {});
        oversamplingSelector.setTitle ("Oversampling");
    }
}

// Both switches are bound to the one bypass parameter; the attachment sets them with a
// synchronous notification, so their handlers also run when the host toggles bypass.
void PluginEditor::setupBypassSwitches()
{
    modernBypass.setButtonText ("BYPASS");
    modernBypassAttachment = addBypassSwitch (modernBypass, "modernBypass", "Bypass the processor (dry passthrough).");
    modernBypass.setVisible (true);
    modernBypass.onClick = [this]
    {
        if (vintageSkin)
            repaint();
    };

    // The faceplate shows the bypass lamp, so a change repaints the whole window.
    vintageBypass.setLookAndFeel (&vintageLookAndFeel);
    vintageBypass.setTitle ("Bypass");
    vintageBypassAttachment = addBypassSwitch (vintageBypass, "vintageBypass", "Power / bypass.");
    vintageBypass.onClick = [this] { repaint(); };
}

std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>
    PluginEditor::addBypassSwitch (juce::ToggleButton& button, const juce::String& componentID, const juce::String& tooltip)
{
    button.setComponentID (componentID);
    button.setTooltip (tooltip);
    content.addChildComponent (button);
    return std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.valueTreeState, ParamIDs::bypass, button);
}

void PluginEditor::setupSkinButton()
{
    skinButton.setButtonText ("VINTAGE");
    skinButton.setComponentID ("skin");
    skinButton.setTooltip ("Switch between the Modern and Vintage skins.");
    skinButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2a313b));
    skinButton.setColour (juce::TextButton::textColourOffId, juce::Colour (accentColour));
    skinButton.onClick = [this] { setVintageSkin (! vintageSkin); };
    content.addAndMakeVisible (skinButton);
}

//==============================================================================
// Whatever sets the size, the window ends as the square of side clamp (width, 450, 1200):
// each setSize here runs resized() again at once.
void PluginEditor::resized()
{
    const auto width = getWidth();

    if (width < minimumWidth)
        setSize (minimumWidth, minimumWidth);
    else if (width > maximumWidth)
        setSize (maximumWidth, maximumWidth);
    else if (getHeight() != width)
        setSize (width, width);
    else
        layOutContent();
}

void PluginEditor::layOutContent()
{
    content.setBounds (0, 0, designSize, designSize);
    content.setTransform (juce::AffineTransform::scale ((float) getWidth() / (float) designSize));

    skinButton.setBounds (410, 23, 158, 30);
    oversamplingSelector.setBounds (224, 8, 100, 44);
    characterSelector.setBounds (326, 8, 84, 44);
    vintageBypass.setBounds (526, 92, 52, 140);
    modernBypass.setBounds (526, 92, 52, 140);
    inputKnob.slider.setBounds (51, 78, 162, 157);
    inputKnob.label.setBounds (54, 63, 156, 24);
    hysteresisKnob.slider.setBounds (210, 78, 162, 157);
    hysteresisKnob.label.setBounds (213, 63, 156, 24);
    outputKnob.slider.setBounds (369, 78, 162, 157);
    outputKnob.label.setBounds (372, 63, 156, 24);
    scope.setBounds (6, 244, 588, 350);

    saveEditorWidth();
}

// The width is kept in the processor so the project stores it; the host is told that the
// project changed, without any parameter having changed.
void PluginEditor::saveEditorWidth()
{
    if (! constructed || processor.getEditorWidth() == getWidth())
        return;

    processor.setEditorWidth (getWidth());
    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails {}.withNonParameterStateChanged (true));
}

//==============================================================================
void PluginEditor::applySkin()
{
    skinButton.setButtonText (vintageSkin ? "MODERN" : "VINTAGE");
    scope.setVisible (! vintageSkin);
    modernBypass.setVisible (! vintageSkin);
    vintageBypass.setVisible (vintageSkin);

    const auto width = juce::jlimit (minimumWidth, maximumWidth, getWidth());
    const auto wasConstructed = std::exchange (constructed, false);

    constrainer.setFixedAspectRatio (1.0);
    constrainer.setSizeLimits (minimumWidth, minimumWidth, maximumWidth, maximumWidth);
    setResizable (true, true);
    setSize (width, width);
    resized();

    constructed = wasConstructed;
    if (constructed)
        saveEditorWidth();
}

void PluginEditor::setVintageSkin (bool vintage)
{
    if (vintage == vintageSkin)
        return;

    vintageSkin = vintage;
    applySkin();
}

void PluginEditor::timerCallback() {}

void PluginEditor::paintContent (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff121110));
}

void PluginEditor::paintContentOverChildren (juce::Graphics&) {}
