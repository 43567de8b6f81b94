#pragma once

#include <juce_core/juce_core.h>

// Where feedback records are posted; a build setting (CMake cache entry KV_FEEDBACK_ENDPOINT_URL).
extern const char* const feedbackEndpointUrl;

// The same URL as text. The setting is UTF-8: a host name outside ASCII must arrive whole.
juce::String getFeedbackEndpoint();

// The feedback text may only travel encrypted: https to any host, plain http only to this
// machine (for tests). Any other URL, including one with user info or an odd host, is refused.
bool isPermittedEndpoint (const juce::String& url);
