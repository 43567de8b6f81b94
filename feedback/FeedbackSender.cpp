#include "feedback/FeedbackSender.h"

#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackFiles.h"

namespace
{
constexpr int stopTimeoutMs = 12000;

bool isRecordFile (const juce::File& file)
{
    return ! file.getFileName().startsWithChar ('.') && file.hasFileExtension (".json");
}

bool holdsJsonObject (const juce::String& text)
{
    return juce::JSON::parse (text).getDynamicObject() != nullptr;
}

// The answer is not used; reading a bounded part of it lets the server finish cleanly without
// letting it stream into the host's memory.
void discardAnswer (juce::WebInputStream& request)
{
    char buffer[4096];

    for (int total = 0; total < feedbackAnswerLimitBytes;)
    {
        const auto n = request.read (buffer, juce::jmin ((int) sizeof (buffer), feedbackAnswerLimitBytes - total));

        if (n <= 0)
            break;

        total += n;
    }
}

// The status code of the answer, or 0 when none came back. Redirects are not followed, so
// the record can only ever reach the endpoint that was configured. The body is the text's
// UTF-8, whatever encoding its file had; its size is taken from those bytes, never from
// JUCE's count of the characters.
int postRecord (const juce::String& url, const juce::String& text, const OutboxSendOptions& options)
{
    juce::WebInputStream request (juce::URL::createWithoutParsing (url).withPOSTData (utf8Bytes (text)), true);
    request.withExtraHeaders ("Content-Type: application/json")
        .withCustomRequestCommand ("POST")
        .withConnectionTimeout (options.connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    if (options.canceller != nullptr && ! options.canceller->begin (request))
        return 0;

    int status = 0;

    if (request.connect (nullptr))
    {
        status = request.getStatusCode();
        discardAnswer (request);
    }

    if (options.canceller != nullptr)
        options.canceller->end();

    return status;
}
} // namespace

juce::Array<juce::File> listOutbox (const juce::File& folder)
{
    juce::Array<juce::File> records;
    const auto outbox = getOutboxFolder (folder);

    if (! outbox.isDirectory())
        return records;

    for (const auto& file : outbox.findChildFiles (juce::File::findFiles, false, "*"))
        if (isRecordFile (file))
            records.add (file);

    records.sort();
    return records;
}

bool isDeliveredStatus (int statusCode)
{
    return statusCode >= 200 && statusCode <= 299;
}

int sendOutbox (const juce::File& folder, const juce::String& url, std::function<bool()> shouldCancel,
                const OutboxSendOptions& options)
{
    if (! isPermittedEndpoint (url))
        return 0;

    int delivered = 0;

    for (const auto& file : listOutbox (folder))
    {
        if (shouldCancel && shouldCancel())
            break;

        juce::String text;

        // Gone since the listing, or locked: either way it is not ours to delete now.
        if (! readTextFile (file, text))
            continue;

        if (! holdsJsonObject (text))
        {
            file.deleteFile();
            continue;
        }

        if (! isDeliveredStatus (postRecord (url, text, options)))
            break;

        file.deleteFile();
        ++delivered;
    }

    return delivered;
}

namespace beta
{

FeedbackSender::FeedbackSender() : juce::Thread ("Q-V beta feedback") {}

FeedbackSender::~FeedbackSender()
{
    signalThreadShouldExit();
    canceller.cancel();
    wakeEvent.signal();
    stopThread (stopTimeoutMs);
}

void FeedbackSender::requestSend (const juce::File& newFolder, const juce::String& newUrl)
{
    if (! isPermittedEndpoint (newUrl) || listOutbox (newFolder).isEmpty())
        return;

    {
        const juce::ScopedLock sl (lock);
        folder = newFolder;
        url = newUrl;
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::background);

    wakeEvent.signal();
}

void FeedbackSender::run()
{
    const std::function<bool()> sendOutboxCancelCheck = [this] { return threadShouldExit(); };

    while (! threadShouldExit())
    {
        juce::File passFolder;
        juce::String passUrl;

        {
            const juce::ScopedLock sl (lock);
            passFolder = folder;
            passUrl = url;
        }

        if (passUrl.isNotEmpty())
            sendOutbox (passFolder, passUrl, sendOutboxCancelCheck, { feedbackConnectionTimeoutMs, &canceller });

        wakeEvent.wait (-1);
    }
}

} // namespace beta
