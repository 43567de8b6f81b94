// What the plug-in gets from Windows itself rather than from JUCE's Linux code: the per-user
// application-data folder and the HTTP stack (WinINet) that delivers the feedback outbox.

#include "feedback/FeedbackFiles.h"
#include "feedback/FeedbackSender.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Answers every connection with one fixed status and keeps what it was sent.
class LoopbackServer
{
public:
    // Port 0 lets the system pick a free port, which url() reads back. The thread starts last,
    // once every member it uses has been constructed. If the listener can't be created there is no
    // thread, and isListening() reports false.
    explicit LoopbackServer (juce::String statusLineAndHeaders) : answer (std::move (statusLineAndHeaders))
    {
        if (! listener.createListener (0, "127.0.0.1"))
            return;
        serving = std::thread ([this] { serve(); });
    }

    // Closing the listener makes waitForNextConnection() return null, which ends serve(). Joining
    // before the close would wait for ever on an idle server.
    ~LoopbackServer()
    {
        listener.close();
        if (serving.joinable())
            serving.join();
    }

    juce::String url() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/api/feedback"; }
    bool isListening() const { return serving.joinable(); }

    // The server thread may still be running when a test asks, so the list is copied under the
    // lock.
    juce::StringArray requests() const
    {
        const juce::ScopedLock sl (lock);
        return received;
    }

private:
    void serve()
    {
        while (auto* connection = listener.waitForNextConnection())
        {
            std::unique_ptr<juce::StreamingSocket> socket (connection);
            const auto request = readRequest (*socket);
            {
                // Stored before the answer goes out, so a client that has its reply can count on
                // the request being in the list.
                const juce::ScopedLock sl (lock);
                received.add (request);
            }
            // The answer carries no final line break, so this adds it, then a zero length and a
            // close, which tell the client to expect no body.
            const auto reply = answer + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            socket->write (reply.toRawUTF8(), (int) reply.getNumBytesAsUTF8());
        }
    }

    static juce::String readRequest (juce::StreamingSocket& socket)
    {
        juce::MemoryBlock data;
        char buffer[4096];

        // A request can arrive in several pieces, so the text is checked again after each read.
        // With the blank line at 150 and a Content-Length of 39, it is complete at 150 + 4 + 39 =
        // 193 bytes; a missing length counts as 0. Five seconds of silence, an error or a closed
        // connection returns what has come so far.
        for (;;)
        {
            const auto text = data.toString();
            const auto headerEnd = text.indexOf ("\r\n\r\n");
            if (headerEnd >= 0)
            {
                const auto length = text.fromFirstOccurrenceOf ("Content-Length:", false, true).getIntValue();
                if ((int) data.getSize() >= headerEnd + 4 + length)
                    return text;
            }
            if (socket.waitUntilReady (true, 5000) != 1)
                return text;
            const auto n = socket.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return text;
            data.append (buffer, (size_t) n);
        }
    }

    const juce::String answer;
    juce::StreamingSocket listener;
    std::thread serving;
    juce::CriticalSection lock;
    juce::StringArray received;
};

// Clears the name but does not create the folder; the caller does that. Files left by a run that a
// failed ASSERT cut short are removed here the next time.
juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    folder.deleteRecursively();
    return folder;
}
} // namespace

TEST (WindowsPlatform, FeedbackFolderIsInTheRoamingApplicationData)
{
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    ASSERT_TRUE (appData.isNotEmpty());

    const auto expected = juce::File (appData).getChildFile ("Quorvel").getChildFile ("Kestrine Vesk Beta");
    EXPECT_EQ (defaultFeedbackFolder().getFullPathName(), expected.getFullPathName());
}

TEST (WindowsPlatform, OutboxIsPostedThroughWinInetAndRedirectsAreNotFollowed)
{
    struct Case
    {
        const char* answer;
        // Both the count sendOutbox() should return and the fate of the record: 1 means the file
        // is gone afterwards, 0 that it is still there.
        int delivered;
    };
    const Case cases[] = {
        { "HTTP/1.1 200 OK", 1 },
        { "HTTP/1.1 204 No Content", 1 },
        { "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/elsewhere", 0 },
        { "HTTP/1.1 500 Internal Server Error", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        LoopbackServer server (c.answer);
        ASSERT_TRUE (server.isListening());

        const auto folder = freshFolder ("kv-windows-outbox");
        const auto record = getOutboxFolder (folder).getChildFile ("record.json");
        ASSERT_TRUE (record.getParentDirectory().createDirectory());
        ASSERT_TRUE (record.replaceWithText ("{\"id\": \"record\", \"text\": \"sounds warm\"}"));

        EXPECT_EQ (sendOutbox (folder, server.url(), {}), c.delivered);
        EXPECT_EQ (record.existsAsFile(), c.delivered == 0);

        const auto requests = server.requests();
        ASSERT_EQ (requests.size(), 1) << "a redirect must not be followed";
        EXPECT_TRUE (requests[0].startsWith ("POST /api/feedback ")) << requests[0];
        EXPECT_TRUE (requests[0].containsIgnoreCase ("Content-Type: application/json")) << requests[0];
        EXPECT_TRUE (requests[0].endsWith ("\"text\": \"sounds warm\"}")) << requests[0];

        folder.deleteRecursively();
    }
}
