/*
 * Holds one lock across all three calls, so a cancel reaches a request just between its begin and
 * its end.
 */
#include "feedback/RequestCanceller.h"

bool RequestCanceller::begin (juce::WebInputStream& request)
{
    const juce::ScopedLock sl (lock);
    active = cancelled ? nullptr : &request;
    return ! cancelled;
}

void RequestCanceller::end()
{
    const juce::ScopedLock sl (lock);
    active = nullptr;
}

void RequestCanceller::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (active != nullptr)
        active->cancel();
}
