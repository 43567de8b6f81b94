/*
 * Shows a form for a short written message and, once it is sent, a thank-you in the same panel.
 * Each change to the text decides whether the button is enabled; a click checks the text again,
 * hands it to the owner's callback and sets the sent flag. That flag switches what paint() draws,
 * while the field and the button are hidden. A timer started at the same moment then asks the
 * owner to close the card.
 */
#include "editor/BetaFeedbackCard.h"

#include "editor/EditorStyle.h"
#include "editor/UiFont.h"
#include "feedback/FeedbackFiles.h"

namespace
{
const juce::Colour fieldTextColour { 0xffede6d6 };

// All positions are in the 600-unit design space: the panel leaves 80 units on either side, and
// its contents run from 104 to 496, 24 units inside it.
const juce::Rectangle<int> panelArea { 80, 118, 440, 360 };
const juce::Rectangle<int> titleArea { 104, 146, 392, 26 };
const juce::Rectangle<int> bodyArea { 104, 184, 392, 64 };
const juce::Rectangle<int> noteArea { 104, 412, 282, 44 };
// Both thanks texts are centred in their areas, so the offsets set the line spacing: the centres
// lie at 278 and 328, 50 units apart.
const juce::Rectangle<int> thanksTitleArea { 80, 118, 440, 320 };
const juce::Rectangle<int> thanksBodyArea { 80, 178, 440, 300 };

// Wrapped texts may take up to three lines but are never squeezed narrower.
constexpr int maxWrappedLines = 3;
constexpr float noHorizontalSqueeze = 1.0f;
} // namespace

BetaFeedbackCard::BetaFeedbackCard (std::function<void (const juce::String&)> onSendIn, std::function<void()> onCloseIn)
    : onSend (std::move (onSendIn)),
      onClose (std::move (onCloseIn))
{
    setComponentID ("betaFeedback");

    textEditor.setMultiLine (true, true);
    textEditor.setReturnKeyStartsNewLine (true);
    textEditor.setInputRestrictions (maxFeedbackTextLength);
    textEditor.setFont (getUiFont (14.0f, false));
    textEditor.setIndents (10, 8);
    textEditor.setTextToShowWhenEmpty ("What do you like? What is missing? Anything that bugs you?", juce::Colour (0xff8c857a));
    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1c1a18));
    textEditor.setColour (juce::TextEditor::textColourId, fieldTextColour);
    textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff3a3632));
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accentColour));
    textEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (accentColour).withAlpha ((juce::uint8) 0x59));
    textEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (accentColour));
    textEditor.onTextChange = [this] { onTextChanged(); };
    addAndMakeVisible (textEditor);

    // No look-and-feel of its own: the button draws as the editor's look-and-feel draws it.
    sendButton.setButtonText ("SEND");
    // The field starts out empty; onTextChanged() enables the button once there is enough text.
    sendButton.setEnabled (false);
    sendButton.setColour (juce::TextButton::buttonColourId, juce::Colour (accentColour));
    sendButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff121110));
    sendButton.onClick = [this] { onSendClicked(); };
    addAndMakeVisible (sendButton);
}

// A close still pending dies with the timer base, so onClose never runs for a card that is gone.
BetaFeedbackCard::~BetaFeedbackCard() = default;

void BetaFeedbackCard::resized()
{
    // Fixed design coordinates that fit between the painted texts: the field spans 262 to 390,
    // below the body text ending at 248 and above the note starting at 412.
    textEditor.setBounds (104, 262, 392, 128);
    sendButton.setBounds (396, 416, 100, 34);
}

void BetaFeedbackCard::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xcc000000));

    g.setColour (juce::Colour (0xfa121110));
    g.fillRoundedRectangle (panelArea.toFloat(), 12.0f);
    g.setColour (juce::Colour (accentColour).withAlpha ((juce::uint8) 0xd9));
    // Moved in by half the line width so the one-unit outline stays inside the panel.
    g.drawRoundedRectangle (panelArea.toFloat().reduced (0.5f), 12.0f, 1.0f);

    g.setColour (juce::Colour (accentColour));
    g.setFont (getUiFont (19.0f, true));

    if (sent)
    {
        g.drawText ("THANK YOU", thanksTitleArea, juce::Justification::centred, true);

        g.setColour (fieldTextColour);
        g.setFont (getUiFont (14.0f, false));
        g.drawText ("Your feedback is on its way.", thanksBodyArea, juce::Justification::centred, true);
        return;
    }

    g.drawText ("ONE WEEK WITH KESTRINE", titleArea, juce::Justification::centred, true);

    g.setColour (fieldTextColour);
    g.setFont (getUiFont (14.0f, false));
    g.drawFittedText ("Before you carry on, tell us in a few words how it is going. The sound keeps running while you write.",
                      bodyArea, juce::Justification::centred, maxWrappedLines, noHorizontalSqueeze);

    g.setColour (juce::Colour (0xff9a9286));
    g.setFont (getUiFont (11.0f, false));
    g.drawFittedText ("A few words are enough. Sent to Quorvel with the plug-in version, your host and your Windows version.",
                      noteArea, juce::Justification::centredLeft, maxWrappedLines, noHorizontalSqueeze);
}

void BetaFeedbackCard::restoreText (const juce::String& text)
{
    // Setting the text without a notification does not fire onTextChange, so the button's state is
    // refreshed by hand.
    textEditor.setText (text, false);
    onTextChanged();
}

void BetaFeedbackCard::onTextChanged()
{
    sendButton.setEnabled (hasEnoughText (textEditor.getText()));
}

void BetaFeedbackCard::onSendClicked()
{
    const auto text = textEditor.getText();

    // The button is disabled while the text is too short, but a click may already be queued.
    if (sent || ! hasEnoughText (text))
        return;

    // Runs before the flag is set, so isSent() is still false during the callback.
    onSend (text);

    sent = true;
    textEditor.setVisible (false);
    sendButton.setVisible (false);
    repaint();
    startTimer (closeDelayMs);
}

void BetaFeedbackCard::timerCallback()
{
    // A JUCE timer repeats until stopped; stopping it first keeps the close request to a single
    // one.
    stopTimer();

    // The owner may delete the card inside this call, so nothing after it may touch a member.
    if (onClose != nullptr)
        onClose();
}
