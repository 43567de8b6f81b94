// The editor's side of the beta feedback: the install state at opening, the card shown while
// feedback is due, and the record built from the card's text.

#include "editor/PluginEditor.h"

#include "editor/EditorStyle.h"
#include "feedback/FeedbackEndpoint.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

namespace
{
// Another instance may store the feedback at any time; a check this often takes its card
// down soon after.
constexpr int feedbackCheckIntervalMs = 3000;

juce::var makeRecordExtras (const juce::AudioProcessor& processor)
{
    juce::DynamicObject::Ptr extras (new juce::DynamicObject());
    extras->setProperty ("plugin", pluginName);
    extras->setProperty ("version", versionString);
    extras->setProperty ("format", juce::String (juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType)));
    extras->setProperty ("host", juce::String (juce::PluginHostType().getHostDescription()));
    extras->setProperty ("os", juce::SystemStats::getOperatingSystemName());
    return juce::var (extras.get());
}

juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}
} // namespace

// Opening an editor starts the week (once per installation) and gives records left over
// from earlier sessions another chance.
void PluginEditor::startFeedback()
{
    const auto folder = processor.getFeedbackFolder();
    loadOrCreateState (folder, nowMs());
    processor.feedbackSender->requestSend (folder, getFeedbackEndpoint());

    feedbackCheckTimer = std::make_unique<kv::TimedCallback> ([this] { onFeedbackCheckTimer(); });
    feedbackCheckTimer->startTimer (feedbackCheckIntervalMs);
    updateFeedbackCard();
}

void PluginEditor::onFeedbackCheckTimer()
{
    updateFeedbackCard();
}

// The state is read from disk every time, so feedback stored by another instance counts at once.
void PluginEditor::updateFeedbackCard()
{
    const auto folder = processor.getFeedbackFolder();
    const auto stage = decideFeedbackStage (loadState (folder), nowMs());

    // A sent card waits for its own close; an unsent one keeps what the user has typed.
    if (feedbackCard != nullptr && (feedbackCard->isSent() || stage == FeedbackStage::day7))
        return;

    if (stage == FeedbackStage::day7)
    {
        showFeedbackCard (stage, folder);
    }
    else if (feedbackCard != nullptr)
    {
        removeFeedbackCard();
        content.repaint();
    }
}

void PluginEditor::showFeedbackCard (FeedbackStage stage, const juce::File& folder)
{
    // The card calls onClose from inside its own timer, so it is removed later, never from there.
    auto onCardClose = [safeEditor = juce::Component::SafePointer<PluginEditor> (this)]
    {
        juce::MessageManager::callAsync ([safeEditor]
        {
            if (safeEditor != nullptr)
                safeEditor->closeFeedbackCard();
        });
    };

    feedbackCard = std::make_unique<BetaFeedbackCard> ([this, stage, folder] (const juce::String& text)
                                                       { sendFeedback (stage, folder, text); },
                                                       std::move (onCardClose));

    if (unsentFeedbackText.isNotEmpty())
        feedbackCard->restoreText (std::exchange (unsentFeedbackText, {}));

    feedbackCard->setBounds (0, 0, designSize, designSize);
    content.addAndMakeVisible (*feedbackCard);
    feedbackCard->toFront (false);
    content.repaint();
}

void PluginEditor::sendFeedback (FeedbackStage stage, const juce::File& folder, const juce::String& text)
{
    // When nothing could be stored the stage stays open, so the next card can offer the text again.
    if (! storeFeedback (folder, stage, text, makeRecordExtras (processor), nowMs()))
        unsentFeedbackText = text;

    // Also after a failure: an older record may still be waiting.
    processor.feedbackSender->requestSend (folder, getFeedbackEndpoint());
}

void PluginEditor::closeFeedbackCard()
{
    removeFeedbackCard();
    updateFeedbackCard();
    content.repaint();
}

void PluginEditor::removeFeedbackCard()
{
    if (feedbackCard == nullptr)
        return;

    content.removeChildComponent (feedbackCard.get());
    feedbackCard.reset();
}
