#include "feedback/FeedbackSender.h"

namespace beta
{

FeedbackSender::FeedbackSender() : juce::Thread ("Q-V beta feedback") {}

FeedbackSender::~FeedbackSender()
{
    stopThread (12000);
}

void FeedbackSender::run() {}

} // namespace beta
