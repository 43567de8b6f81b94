/*
 * Runs a scripted HTTP server with one accepting thread and one thread per connection. The accept
 * loop hands each client socket to its own thread, which reads one whole request, records it, asks
 * the script for a reply and carries that reply out. The request list, the counters and the gate
 * and stop flags are shared under one mutex, and one condition variable announces new requests,
 * opened gates and the stop. Reads poll in short steps so that they notice the stop flag soon.
 */
#include "LoopbackHttpServer.h"

namespace
{
constexpr int pollMs = 20;
constexpr int maxHoldMs = 30000;        // no connection is held longer, whatever the script says
// Headers and body together. readRequest gives up once 4 194 304 bytes have arrived, so a request
// of that size or more is never recorded.
constexpr int maxRequestBytes = 4 << 20;

// Loops because one write may take only part of the data. False means that the client took nothing
// more for a second or that the write failed; some bytes may be out by then.
bool writeAll (juce::StreamingSocket& socket, const void* data, int size)
{
    auto* bytes = static_cast<const char*> (data);

    for (int done = 0; done < size;)
    {
        if (socket.waitUntilReady (false, 1000) != 1)
            return false;

        const auto n = socket.write (bytes + done, size - done);

        if (n <= 0)
            return false;

        done += n;
    }

    return true;
}

bool writeText (juce::StreamingSocket& socket, const juce::String& text)
{
    // The length is in UTF-8 bytes, not characters, and leaves out the terminating null.
    return writeAll (socket, text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

juce::String statusLine (int status)
{
    return "HTTP/1.1 " + juce::String (status) + " Scripted\r\n";
}
} // namespace

// Gives one trimmed value per matching line, so a header sent twice shows up twice. Names match in
// any case, and only the first colon splits: "Host: a:80" yields "a:80".
juce::StringArray LoopbackHttpServer::Request::headerValues (const juce::String& name) const
{
    juce::StringArray values;

    for (const auto& line : headerLines)
        if (line.upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase (name))
            values.add (line.fromFirstOccurrenceOf (":", false, false).trim());

    return values;
}

LoopbackHttpServer::LoopbackHttpServer (Script s) : script (std::move (s))
{
    // Port 0 lets the system pick a free port, which getBoundPort then tells.
    if (! listener.createListener (0, "127.0.0.1"))
        throw std::runtime_error ("cannot listen on 127.0.0.1");

    port = listener.getBoundPort();
    acceptor = std::thread ([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

juce::String LoopbackHttpServer::url (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    std::lock_guard<std::mutex> sl (mutex);
    return requests;
}

size_t LoopbackHttpServer::numRequests() const
{
    std::lock_guard<std::mutex> sl (mutex);
    return requests.size();
}

size_t LoopbackHttpServer::numConnections() const
{
    std::lock_guard<std::mutex> sl (mutex);
    return connectionCount;
}

// Returns at once if enough requests are already recorded, and false on timeout. A request counts
// as soon as it is read in full, before its reply goes out.
bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (mutex);
    return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&] { return requests.size() >= count; });
}

void LoopbackHttpServer::openGates()
{
    std::lock_guard<std::mutex> sl (mutex);
    // Nothing closes the gates again, so a gated request that arrives later passes straight
    // through.
    gatesOpen = true;
    changed.notify_all();
}

juce::int64 LoopbackHttpServer::endlessBytesSent() const
{
    std::lock_guard<std::mutex> sl (mutex);
    return endlessSent;
}

bool LoopbackHttpServer::stopping() const
{
    std::lock_guard<std::mutex> sl (mutex);
    return stopRequested;
}

void LoopbackHttpServer::stop()
{
    {
        std::lock_guard<std::mutex> sl (mutex);

        // Lets the destructor run after an explicit stop without joining the threads twice.
        if (stopRequested)
            return;

        stopRequested = true;
        changed.notify_all();
    }

    // The lock is released by now; the threads need it to see the flag, so joining under it would
    // deadlock.
    acceptor.join();
    listener.close();

    // No new connection threads start once the acceptor has ended.
    for (auto& connection : connections)
        connection.join();
}

void LoopbackHttpServer::acceptLoop()
{
    while (! stopping())
    {
        if (listener.waitUntilReady (true, pollMs) != 1)
            continue;

        if (std::unique_ptr<juce::StreamingSocket> client { listener.waitForNextConnection() })
        {
            std::lock_guard<std::mutex> sl (mutex);
            ++connectionCount;
            // The thread takes the raw pointer back into a unique_ptr, so the socket closes when
            // serve returns.
            connections.emplace_back ([this, c = client.release()] { serve (std::unique_ptr<juce::StreamingSocket> (c)); });
        }
    }
}

// Gathers bytes until the blank line after the headers and then the announced body are in. With
// 100 header bytes and Content-Length 20 it is done at 120 bytes; any bytes beyond that are left
// out of the body. False on stop, time limit, size limit or a client that leaves early.
bool LoopbackHttpServer::readRequest (juce::StreamingSocket& client, Request& request)
{
    juce::MemoryBlock received;
    juce::int64 headerEnd = -1, bodyLength = 0;
    bool continueSent = false;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxHoldMs;

    while (! stopping() && juce::Time::getMillisecondCounter() < deadline && received.getSize() < (size_t) maxRequestBytes)
    {
        if (headerEnd >= 0)
        {
            // A client that sends this header may hold back its body until it gets the interim
            // answer, so this must come before waiting for the rest.
            if (! continueSent && request.headerValues ("Expect").contains ("100-continue", true))
                continueSent = writeText (client, "HTTP/1.1 100 Continue\r\n\r\n");

            if ((juce::int64) received.getSize() >= headerEnd + bodyLength)
            {
                request.body = juce::MemoryBlock (static_cast<const char*> (received.getData()) + headerEnd, (size_t) bodyLength);
                return true;
            }
        }

        const auto ready = client.waitUntilReady (true, pollMs);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        char buffer[16384];
        const auto n = client.read (buffer, (int) sizeof (buffer), false);

        if (n <= 0)
            return false;

        received.append (buffer, (size_t) n);

        if (headerEnd < 0)
        {
            const auto text = received.toString();
            const auto end = text.indexOf ("\r\n\r\n");

            if (end < 0)
                continue;

            auto lines = juce::StringArray::fromLines (text.substring (0, end));
            const auto requestLine = juce::StringArray::fromTokens (lines[0], " ", "");
            request.method = requestLine[0];
            request.path = requestLine[1];
            lines.remove (0);
            request.headerLines = lines;
            // The search position counts characters but the body offset needs bytes, and the two
            // differ once a header holds non-ASCII text. The 4 covers the blank line itself.
            headerEnd = (juce::int64) text.substring (0, end + 4).getNumBytesAsUTF8();
            // Without a Content-Length the list is empty, its first entry reads as an empty string
            // and the body length is 0.
            bodyLength = request.headerValues ("Content-Length")[0].getLargeIntValue();
        }
    }

    return false;
}

void LoopbackHttpServer::waitUntilClientLeavesOrStop (juce::StreamingSocket& client)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxHoldMs;

    while (! stopping() && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto ready = client.waitUntilReady (true, pollMs);
        char byte;

        // A readable socket that yields no byte has been closed by the client. Bytes that do
        // arrive are thrown away.
        if (ready < 0 || (ready == 1 && client.read (&byte, 1, false) <= 0))
            return;
    }
}

void LoopbackHttpServer::streamEndlessBody (juce::StreamingSocket& client)
{
    // No Content-Length is sent, so for the client the body ends only when the connection closes.
    if (! writeText (client, statusLine (200) + "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n"))
        return;

    const std::vector<char> chunk (16384, 'x');
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) maxHoldMs;

    while (! stopping() && juce::Time::getMillisecondCounter() < deadline
           && writeAll (client, chunk.data(), (int) chunk.size()))
    {
        // Locked only after the write, so a slow client does not block the other threads. Only
        // chunks sent in full are counted.
        std::lock_guard<std::mutex> sl (mutex);
        endlessSent += (juce::int64) chunk.size();
    }
}

void LoopbackHttpServer::serve (std::unique_ptr<juce::StreamingSocket> client)
{
    Request request;

    if (! readRequest (*client, request))
        return;

    int index = 0;

    {
        std::lock_guard<std::mutex> sl (mutex);
        // Number and entry are taken under one lock, so two connections cannot get the same index;
        // the first request gets 0.
        index = (int) requests.size();
        requests.push_back (request);
        changed.notify_all();
    }

    // Called without the lock, so a script may query the server, but several connection threads
    // may run it at once.
    const auto reply = script ? script (request, index) : status (200);

    switch (reply.action)
    {
        case Action::hang:
            waitUntilClientLeavesOrStop (*client);
            return;

        case Action::close:
            return;

        case Action::endlessBody:
            streamEndlessBody (*client);
            return;

        case Action::gate:
        {
            std::unique_lock<std::mutex> sl (mutex);
            // A stop or the time limit also ends the wait, and the reply is then sent all the
            // same.
            changed.wait_for (sl, std::chrono::milliseconds (maxHoldMs), [this] { return gatesOpen || stopRequested; });
            break;
        }

        case Action::answer:
            break;
    }

    // The extra headers must bring their own line ends; the last CR LF here closes the header
    // block.
    writeText (*client, statusLine (reply.status) + "Content-Length: 0\r\nConnection: close\r\n" + reply.extraHeaders + "\r\n");
}
