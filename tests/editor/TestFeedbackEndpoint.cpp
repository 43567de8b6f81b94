#include "TestFeedbackEndpoint.h"

#include "feedback/FeedbackEndpoint.h"

namespace
{
char endpoint[256] = "";
} // namespace

// This definition stands in for the build setting's: a linker takes a symbol from the plug-in's
// static library only when no object of the program defines it. So no test here can reach the
// configured feedback host, whatever the build was configured with.
const char* const feedbackEndpointUrl = endpoint;

void setTestFeedbackEndpoint (const juce::String& url)
{
    url.copyToUTF8 (endpoint, sizeof (endpoint));
}
