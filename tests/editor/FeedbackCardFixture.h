#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/BetaFeedbackCard.h"

// Reaches the card's controls the way the user does: typing into the field, clicking SEND.
struct FeedbackCardTestAccess
{
    static juce::TextEditor& field (BetaFeedbackCard& card) { return card.textEditor; }
    static juce::TextButton& sendButton (BetaFeedbackCard& card) { return card.sendButton; }
    static void finishCloseDelay (BetaFeedbackCard& card) { card.timerCallback(); }
};

// Runs the message loop until the condition holds or the time is up; true when it held.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

// Types at the caret as a keyboard would; the field reports its change asynchronously.
inline void typeInto (BetaFeedbackCard& card, const juce::String& text)
{
    FeedbackCardTestAccess::field (card).insertTextAtCaret (text);
    pumpFor (20);
}

inline void pressBackspace (BetaFeedbackCard& card)
{
    FeedbackCardTestAccess::field (card).deleteBackwards (false);
    pumpFor (20);
}

// A click that goes through the button as the mouse's would, honouring its enabled state.
inline void clickSend (BetaFeedbackCard& card)
{
    FeedbackCardTestAccess::sendButton (card).triggerClick();
    pumpFor (20);
}
