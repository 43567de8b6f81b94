#pragma once

#include <juce_core/juce_core.h>

namespace beta
{

// The process-wide background thread that delivers the beta feedback outbox.
class FeedbackSender : public juce::Thread
{
public:
    FeedbackSender();
    ~FeedbackSender() override;

    void run() override;

private:
    JUCE_DECLARE_NON_COPYABLE (FeedbackSender)
};

} // namespace beta
