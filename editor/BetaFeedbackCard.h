#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The panel that asks for a few words once the plug-in has been in use for a week. Its owner
// lays it over the whole design space, so it dims every control and takes the mouse from them
// while the audio keeps running; there is deliberately no way to dismiss it other than sending.
// The card stores nothing itself: it hands the text to onSend, thanks the user, and 1.8 s later
// asks its owner through onClose to remove it.
class BetaFeedbackCard : public juce::Component,
                         private juce::Timer
{
public:
    // onSend must be set; an empty onClose leaves the card thanking until its owner removes it.
    BetaFeedbackCard (std::function<void (const juce::String&)> onSend, std::function<void()> onClose);
    ~BetaFeedbackCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // True once the text has been handed over; from then on the card only thanks.
    bool isSent() const noexcept { return sent; }

    // Puts back a text that could not be kept, so the user does not have to write it again.
    void restoreText (const juce::String& text);

    static constexpr int closeDelayMs = 1800;

private:
    friend struct FeedbackCardTestAccess;

    void timerCallback() override;
    void onTextChanged();
    void onSendClicked();

    std::function<void (const juce::String&)> onSend;
    std::function<void()> onClose;
    juce::TextEditor textEditor;
    juce::TextButton sendButton;
    bool sent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetaFeedbackCard)
};
