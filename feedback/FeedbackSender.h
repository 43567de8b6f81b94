#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "feedback/RequestCanceller.h"

inline constexpr int feedbackConnectionTimeoutMs = 8000;
inline constexpr int feedbackAnswerLimitBytes = 64 * 1024;

struct OutboxSendOptions
{
    int connectionTimeoutMs = feedbackConnectionTimeoutMs;
    RequestCanceller* canceller = nullptr;
};

// The record files of the folder's outbox in name order. Hidden names (a record still being
// written through its temporary file) are left out; the extension matches in any case.
juce::Array<juce::File> listOutbox (const juce::File& folder);

bool isDeliveredStatus (int statusCode);

// One pass over the outbox: posts each record, deletes it once delivered, and stops at the
// first record that is not. Returns the number delivered.
int sendOutbox (const juce::File& folder, const juce::String& url, std::function<bool()> shouldCancel,
                const OutboxSendOptions& options = {});

namespace beta
{

// The one background thread per process that delivers the feedback outbox. Shared by every
// processor through juce::SharedResourcePointer; it sleeps until requestSend wakes it.
class FeedbackSender : public juce::Thread
{
public:
    FeedbackSender();
    ~FeedbackSender() override;

    void requestSend (const juce::File& folder, const juce::String& url);

    void run() override;

private:
    juce::CriticalSection lock;
    juce::File folder;
    juce::String url;
    juce::WaitableEvent wakeEvent { false };
    RequestCanceller canceller;

    JUCE_DECLARE_NON_COPYABLE (FeedbackSender)
};

} // namespace beta
