#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>

// A small HTTP/1.1 server on 127.0.0.1 for tests. It records every request and answers each
// one as its script says: a status, a hang (until the client gives up or the server stops), a
// closed connection, a gate (held until the test opens it), or an endless answer body.
class LoopbackHttpServer
{
public:
    struct Request
    {
        juce::String method, path;
        juce::StringArray headerLines;
        juce::MemoryBlock body;

        juce::StringArray headerValues (const juce::String& name) const;
    };

    enum class Action { answer, hang, close, gate, endlessBody };

    struct Reply
    {
        Action action = Action::answer;
        int status = 200;
        juce::String extraHeaders; // CR LF terminated lines
    };

    static Reply status (int code) { return { Action::answer, code, {} }; }
    static Reply act (Action action) { return { action, 200, {} }; }

    // The script sees each request with its number (from 0).
    using Script = std::function<Reply (const Request&, int index)>;

    explicit LoopbackHttpServer (Script script = {});
    ~LoopbackHttpServer();

    int getPort() const { return port; }
    juce::String url (const juce::String& path = "/api/feedback") const;

    std::vector<Request> getRequests() const;
    size_t numRequests() const;
    size_t numConnections() const; // also those that never sent a whole request
    bool waitForRequests (size_t count, int timeoutMs) const;
    void openGates();
    juce::int64 endlessBytesSent() const;

    void stop();

private:
    void acceptLoop();
    void serve (std::unique_ptr<juce::StreamingSocket> client);
    bool readRequest (juce::StreamingSocket& client, Request& request);
    void waitUntilClientLeavesOrStop (juce::StreamingSocket& client);
    void streamEndlessBody (juce::StreamingSocket& client);
    bool stopping() const;

    Script script;
    juce::StreamingSocket listener;
    int port = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Request> requests;
    std::vector<std::thread> connections;
    size_t connectionCount = 0;
    bool gatesOpen = false;
    bool stopRequested = false;
    juce::int64 endlessSent = 0;

    std::thread acceptor;
};
