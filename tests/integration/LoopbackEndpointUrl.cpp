#include "feedback/FeedbackEndpoint.h"

#include <cstdlib>

// The test's copy of the bundle posts feedback only where the running test points it (the
// sender itself still refuses anything but https and loopback http); unset, it posts nothing.
const char* const feedbackEndpointUrl = []
{
    const auto* url = std::getenv ("KV_TEST_FEEDBACK_ENDPOINT");
    return url != nullptr ? url : "";
}();
