#pragma once

#include <juce_core/juce_core.h>

// Where editors in this test program post feedback: nowhere (an empty URL sends nothing)
// until a test points them at its loopback server.
void setTestFeedbackEndpoint (const juce::String& url);
