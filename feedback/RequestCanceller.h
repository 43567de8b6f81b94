#pragma once

#include <juce_core/juce_core.h>

// Lets one thread abort the web request that another thread is making, so that shutting down
// never has to wait for, or kill, a thread stuck in a slow request. Once cancelled, it stays
// cancelled: every later request is refused before it connects.
class RequestCanceller
{
public:
    RequestCanceller() = default;

    // Registers the request under way; false when cancelled already.
    bool begin (juce::WebInputStream& request);
    void end();
    void cancel();

private:
    juce::CriticalSection lock;
    juce::WebInputStream* active = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (RequestCanceller)
};
