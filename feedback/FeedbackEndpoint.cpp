/*
 * Supplies the configured feedback URL and decides, from the text alone and without a network
 * lookup, whether a URL may be used.
 */
#include "feedback/FeedbackEndpoint.h"

namespace
{
juce::String hostOf (const juce::String& authority)
{
    // An IPv6 address contains colons itself, so the host runs through the closing bracket:
    // "[::1]:8080" gives "[::1]".
    if (authority.startsWithChar ('['))
        return authority.upToFirstOccurrenceOf ("]", true, false);

    return authority.upToFirstOccurrenceOf (":", false, false);
}

bool hasValidPort (const juce::String& authority, const juce::String& host)
{
    // Whatever follows the host must be nothing or a colon with digits, so "[::1]x" and
    // "localhost:" are refused.
    const auto rest = authority.substring (host.length());
    return rest.isEmpty() || (rest.startsWithChar (':') && rest.length() > 1 && rest.substring (1).containsOnly ("0123456789"));
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "[::1]" || host.equalsIgnoreCase ("localhost");
}
} // namespace

juce::String getFeedbackEndpoint()
{
    return juce::String::fromUTF8 (feedbackEndpointUrl);
}

bool isPermittedEndpoint (const juce::String& url)
{
    const auto separator = url.indexOf ("://");

    // An index of 0 means an empty scheme, -1 no separator.
    if (separator <= 0 || url.containsAnyOf (" \t\r\n\\"))
        return false;

    const auto scheme = url.substring (0, separator).toLowerCase();
    const auto afterScheme = url.substring (separator + 3);
    const auto authorityEnd = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
    const auto host = hostOf (authority);

    if (host.isEmpty() || authority.containsChar ('@') || ! hasValidPort (authority, host))
        return false;

    return scheme == "https" || (scheme == "http" && isLoopbackHost (host));
}
