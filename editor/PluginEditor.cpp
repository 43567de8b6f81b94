#include "editor/PluginEditor.h"

#include "BinaryData.h"
#include "editor/EditorStyle.h"
#include "editor/Images.h"
#include "editor/SkinSettings.h"
#include "editor/UiFont.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr juce::uint32 modernTitleColour = 0xfffcf9f7;
constexpr juce::uint32 vintageTitleColour = 0xffddd0b6;
constexpr juce::uint32 modernCaptionColour = 0xffe6e0da;

const juce::String titleText { "KESTRINE" };
const juce::Rectangle<int> titleArea { 48, 26, 176, 23 };
const juce::Rectangle<float> logoArea { 48.0f, 13.0f, 80.0f, 13.0f };
constexpr int headerRuleY = 56;

constexpr int fadeTickMs = 16;

// The bypass lamp patch's place on the faceplate, in pixels of the 1x faceplate; only the part
// inside the inset replaces the faceplate, so the patch's border may differ slightly from it.
constexpr int layoutFaceplateWidth = 1254;
constexpr juce::Point<int> patchOrigin { 1088, 158 };
constexpr int patchInset = 8;

struct EmbeddedImage
{
    const char* data;
    int size;
    const char* data2x;
    int size2x;
};

const EmbeddedImage faceplateImage { BinaryData::faceplate_vintage_v2_png, BinaryData::faceplate_vintage_v2_pngSize,
                                     BinaryData::faceplate_vintage_v2_2x_png, BinaryData::faceplate_vintage_v2_2x_pngSize };
const EmbeddedImage activePatchImage { BinaryData::bypass_patch_active_png, BinaryData::bypass_patch_active_pngSize,
                                       BinaryData::bypass_patch_active_2x_png, BinaryData::bypass_patch_active_2x_pngSize };
const EmbeddedImage bypassedPatchImage { BinaryData::bypass_patch_bypassed_png, BinaryData::bypass_patch_bypassed_pngSize,
                                         BinaryData::bypass_patch_bypassed_2x_png, BinaryData::bypass_patch_bypassed_2x_pngSize };

// Decoded once, then served from JUCE's image cache.
juce::Image fetchImage (const EmbeddedImage& image, bool doubleResolution)
{
    return doubleResolution ? juce::ImageCache::getFromMemory (image.data2x, image.size2x)
                            : juce::ImageCache::getFromMemory (image.data, image.size);
}

int initialEditorWidth (std::optional<int> storedWidth)
{
    return juce::jlimit (PluginEditor::minimumWidth, PluginEditor::maximumWidth, storedWidth.value_or (designSize));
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

    const juce::Colour logoColours[] { juce::Colour (modernTitleColour), juce::Colour (vintageTitleColour) };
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

    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (brightTextColour));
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
    label.setColour (juce::Label::textColourId, juce::Colour (modernCaptionColour));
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
// Everything a skin changes on the controls, then the size rule, a fresh layout and a fade
// from black into the new skin.
void PluginEditor::applySkin()
{
    skinButton.setButtonText (vintageSkin ? "MODERN" : "VINTAGE");
    scope.setVisible (! vintageSkin);

    for (auto* knob : { &inputKnob, &hysteresisKnob, &outputKnob })
        knob->label.setVisible (true);

    characterSelector.setVisible (true);
    oversamplingSelector.setVisible (true);
    modernBypass.setVisible (! vintageSkin);
    vintageBypass.setVisible (vintageSkin);

    for (auto* selector : { &characterSelector, &oversamplingSelector })
    {
        selector->vintage = vintageSkin;
        selector->repaint();
    }

    auto& lookAndFeel = vintageSkin ? static_cast<juce::LookAndFeel&> (vintageLookAndFeel) : modernLookAndFeel;
    skinButton.setLookAndFeel (&lookAndFeel);

    for (auto* knob : { &inputKnob, &hysteresisKnob, &outputKnob })
        applySkinToKnob (*knob, lookAndFeel);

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

    fadeAlpha = 1.0f;
    startTimer (fadeTickMs);
    repaint();
}

void PluginEditor::applySkinToKnob (KnobGroup& knob, juce::LookAndFeel& lookAndFeel)
{
    auto& slider = knob.slider;
    slider.setLookAndFeel (&lookAndFeel);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 21);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (vintageSkin ? creamColour : brightTextColour));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));

    auto& label = knob.label;
    label.setColour (juce::Label::textColourId, juce::Colour (vintageSkin ? creamColour : modernCaptionColour));
    label.setFont (vintageSkin ? getUiFont (18.0f, true).withExtraKerningFactor (0.06f)
                               : getUiFont (16.5f, true).withExtraKerningFactor (0.025f));
    label.setText (slider.getName().toUpperCase(), juce::dontSendNotification);
}

void PluginEditor::setVintageSkin (bool vintage)
{
    if (vintage == vintageSkin)
        return;

    vintageSkin = vintage;
    saveVintageSkinSetting (vintage);
    applySkin();
}

// The fade: ten ticks from black to clear; the tick after that stops the timer. Each frame is
// painted at once rather than at the window's next refresh, so that paint is over long before
// the next tick is due instead of holding it back.
void PluginEditor::timerCallback()
{
    if (fadeAlpha > 0.0f)
        fadeAlpha = juce::jmax (fadeAlpha - 0.1f, 0.0f);
    else
        stopTimer();

    repaint();

    if (auto* peer = getPeer())
        peer->performAnyPendingRepaintsNow();
}

//==============================================================================
juce::Font getTitleFont()
{
    return getUiFont (18.0f, true).withExtraKerningFactor (0.21f);
}

// The background changes only with the skin, the Vintage bypass lamp and the window's pixels,
// so a paint at a size already drawn copies it.
void PluginEditor::paintContent (juce::Graphics& g)
{
    background.paint (g, content.getWidth(), content.getHeight(), backgroundKey(), [this] (juce::Graphics& layer) { paintBackground (layer); });
}

int PluginEditor::backgroundKey() const
{
    return vintageSkin ? (vintageBypass.getToggleState() ? 2 : 1) : 0;
}

void PluginEditor::paintBackground (juce::Graphics& g)
{
    if (vintageSkin)
        paintVintageFaceplate (g);
    else
        paintModernBackground (g);
}

void PluginEditor::paintModernBackground (juce::Graphics& g)
{
    const auto width = (float) content.getWidth();
    const auto height = (float) content.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff181716), 0.0f, 0.0f,
                                             juce::Colour (0xff121110), 0.0f, (float) designSize, false));
    g.fillRect (0.0f, 0.0f, width, height);

    const auto headerBottom = (float) headerRuleY + 1.0f;
    const juce::Rectangle<float> belowHeader (0.0f, headerBottom, width, juce::jmax (height - headerBottom, 0.0f));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff151412), belowHeader.getCentre(),
                                             juce::Colour (0xff11100f), belowHeader.getTopLeft(), true));
    g.fillRect (belowHeader);

    g.setColour (juce::Colour (outlineColour).withAlpha ((juce::uint8) 0xcc));
    g.fillRect (20, headerRuleY, 560, 1);

    drawLogo (g, false);

    // The title in two colours: the light letters, then the tail redrawn in the accent colour
    // over them, cut where the first five letters end (scaled as drawText shrinks a wide title).
    const auto titleFont = getTitleFont();
    g.setFont (titleFont);
    g.setColour (juce::Colour (modernTitleColour));
    g.drawText (titleText, titleArea, juce::Justification::centredLeft, true);

    const auto fullWidth = kv::getStringWidth (titleFont, titleText);
    const auto prefixWidth = kv::getStringWidth (titleFont, titleText.substring (0, 5));
    const auto splitX = titleArea.getX()
                      + juce::roundToInt (juce::jmin ((float) titleArea.getWidth() / fullWidth, 1.0f) * prefixWidth);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (splitX, titleArea.getY(), juce::jmax (titleArea.getRight() - splitX, 0), titleArea.getHeight());
    g.setColour (juce::Colour (accentColour));
    g.drawText (titleText, titleArea, juce::Justification::centredLeft, true);
}

// The faceplate photograph covers the design space; the bypass lamp patch that follows the
// bypass switch is drawn over it, inset so only its middle replaces the faceplate's pixels.
// Every size comes from the images fetched for this paint, at the resolution it needs.
void PluginEditor::paintVintageFaceplate (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0a0a));

    const auto hiRes = useDoubleResolution (g);
    faceplate = fetchImage (faceplateImage, hiRes);
    bypassPatch[0] = fetchImage (activePatchImage, hiRes);
    bypassPatch[1] = fetchImage (bypassedPatchImage, hiRes);

    if (faceplate.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Faceplate pixels from here on; the patch's place is laid out on the 1x faceplate and
        // scales with a larger one.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::scale ((float) designSize / (float) faceplate.getWidth()));
        g.drawImageAt (faceplate, 0, 0);

        const auto& patch = bypassPatch[vintageBypass.getToggleState() ? 1 : 0];
        if (patch.isValid())
        {
            const auto k = juce::roundToInt ((float) faceplate.getWidth() / (float) layoutFaceplateWidth);
            const juce::Rectangle<int> patchArea (patchOrigin.x * k, patchOrigin.y * k, patch.getWidth(), patch.getHeight());

            g.reduceClipRegion (patchArea.reduced (patchInset * k));
            g.drawImageAt (patch, patchArea.getX(), patchArea.getY());
        }
    }

    drawLogo (g, true);

    g.setFont (getTitleFont());
    g.setColour (juce::Colour (vintageTitleColour));
    g.drawText (titleText, titleArea, juce::Justification::centredLeft, true);
}

// A skin change fades in from black; the Vintage skin's warm light lies over its controls,
// but not over a feedback card, which keeps its own colours.
void PluginEditor::paintContentOverChildren (juce::Graphics& g)
{
    if (fadeAlpha > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (juce::jmin (fadeAlpha, 1.0f)));
        g.fillRect (content.getLocalBounds());
    }
    else if (feedbackCard == nullptr && vintageSkin)
    {
        vintageLighting.paint (g, content.getWidth(), content.getHeight(), 0, [this] (juce::Graphics& layer) { paintVintageLighting (layer); });
    }
}

// Each gradient is clear beyond a part of the window, so it is filled only where it is not (and a
// unit beyond, so the edge of a fill never falls on a pixel it colours): the same pixels for less.
void PluginEditor::paintVintageLighting (juce::Graphics& g)
{
    const auto area = content.getLocalBounds().toFloat();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    const juce::Point<float> lightCentre (w * 0.5f, -0.08f * h), lightEdge (w * 0.5f, 0.55f * h);
    const auto lightRadius = lightCentre.getDistanceFrom (lightEdge);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x29ffe2b8), lightCentre, juce::Colour (0x00ffe2b8), lightEdge, true));
    g.fillRect (area.getIntersection (juce::Rectangle<float> (2.0f * lightRadius, 2.0f * lightRadius).withCentre (lightCentre).expanded (1.0f)));

    const auto floorTop = 0.4f * h;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x00000000), 0.0f, floorTop,
                                             juce::Colour (0x4c000000), 0.0f, h, false));
    g.fillRect (area.withTop (floorTop - 1.0f));

    constexpr auto clearFrom = 0.22f, clearTo = 0.78f;
    juce::ColourGradient sides (juce::Colour (0x2e000000), 0.0f, 0.0f, juce::Colour (0x2e000000), w, 0.0f, false);
    sides.addColour (clearFrom, juce::Colour (0x00000000));
    sides.addColour (clearTo, juce::Colour (0x00000000));
    g.setGradientFill (sides);
    g.fillRect (area.withRight (clearFrom * w + 1.0f));
    g.fillRect (area.withLeft (clearTo * w - 1.0f));
}

// A translucent mark is drawn through a layer as large as the clip, so the clip is kept to the
// mark's own area (and a margin for its edges).
void PluginEditor::drawLogo (juce::Graphics& g, bool vintage)
{
    if (const auto& mark = logo[vintage ? 1 : 0])
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (logoArea.expanded (2.0f).getSmallestIntegerContainer());
        mark->drawWithin (g, logoArea, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, vintage ? 1.0f : 0.85f);
    }
}
