/*
 * Checks the sender's background thread: which requests start it, how requests made during a pass
 * are merged and how quickly it stops. The tests watch it from outside, through the server's
 * request count, the files left and isThreadRunning(); fixed sleeps leave time for a pass that
 * must not come. The last test reaches the sender through two processors that share it.
 */
#include <gtest/gtest.h>

#include "OutboxFixture.h"
#include "feedback/FeedbackSender.h"
#include "processor/PluginProcessor.h"

namespace
{
bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping.
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs; ! condition();)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}
} // namespace

TEST (FeedbackSenderThread, NothingToSendStartsNoThread)
{
    Outbox outbox;
    outbox.add (".r_temp1a2b.json", recordText ("being written"));
    outbox.add ("notes.txt", recordText ("notes"));
    Server server;
    beta::FeedbackSender sender;
    EXPECT_EQ (sender.getThreadName(), "Q-V beta feedback");

    sender.requestSend (outbox.folder(), server.url());
    EXPECT_FALSE (sender.isThreadRunning());

    outbox.addRecord ("r.json");
    // A record is waiting now, so this time it is the URL argument that keeps the thread from
    // starting.
    sender.requestSend (outbox.folder(), {});
    EXPECT_FALSE (sender.isThreadRunning());

    juce::Thread::sleep (300);
    EXPECT_EQ (server.numRequests(), 0u);
}

TEST (FeedbackSenderThread, PassesComeOnlyFromRequestsAndSignalsDuringAPassMerge)
{
    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    // The gate holds the first answer back, so the next two requests surely arrive while the first
    // pass is running. Answering 500 keeps the record, which makes each pass exactly one request.
    Server server ([] (const Server::Request&, int index) {
        return index == 0 ? Server::Reply { Server::Action::gate, 500, {} } : Server::status (500);
    });
    beta::FeedbackSender sender;

    // The first request starts the thread, whose start is a pass of its own.
    sender.requestSend (outbox.folder(), server.url());
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    sender.requestSend (outbox.folder(), server.url());
    sender.requestSend (outbox.folder(), server.url());
    server.openGates();
    // Three calls to requestSend give two passes: the one held at the gate and a single one for
    // both later signals. The sleep then shows that a failure brings no retry of its own.
    ASSERT_TRUE (server.waitForRequests (2, 5000));
    juce::Thread::sleep (1000);
    EXPECT_EQ (server.numRequests(), 2u);

    sender.requestSend (outbox.folder(), server.url());
    ASSERT_TRUE (server.waitForRequests (3, 5000));
    juce::Thread::sleep (500);
    EXPECT_EQ (server.numRequests(), 3u);
    EXPECT_TRUE (record.existsAsFile());
}

TEST (FeedbackSenderThread, DeliversThenStopsAtOnceWhileWaiting)
{
    Outbox outbox;
    outbox.addRecord ("r.json");
    outbox.addRecord ("s.json");
    Server server;
    auto sender = std::make_unique<beta::FeedbackSender>();

    sender->requestSend (outbox.folder(), server.url());
    EXPECT_TRUE (waitUntil ([&] { return outbox.remaining().isEmpty(); }, 5000));
    EXPECT_EQ (bodiesSeenBy (server), (std::vector<std::string> { recordText ("r.json"), recordText ("s.json") }));

    // The outbox is empty and the thread idle, so destruction has to wake it rather than sit out a
    // wait.
    EXPECT_LT (millisecondsTaken ([&] { sender.reset(); }), 1000);
}

TEST (FeedbackSenderThread, LastProcessorStopsTheSenderWithinTwoSecondsEvenDuringAHang)
{
    juce::ScopedJuceInitialiser_GUI juce;
    Outbox outbox;
    outbox.addRecord ("r.json");
    outbox.addRecord ("s.json");
    Server server ([] (const Server::Request&, int) { return Server::act (Server::Action::hang); });

    auto first = std::make_unique<PluginProcessor>();
    auto second = std::make_unique<PluginProcessor>();
    ASSERT_EQ (&first->feedbackSender.get(), &second->feedbackSender.get());

    first->feedbackSender->requestSend (outbox.folder(), server.url());
    ASSERT_TRUE (server.waitForRequests (1, 5000));

    // The second processor still holds the sender, so the first one goes without stopping it or
    // waiting for the hanging request. Releasing the last one has to break that request off, and
    // both records stay on disk.
    EXPECT_LT (millisecondsTaken ([&] { first.reset(); }), 1000);
    EXPECT_TRUE (second->feedbackSender->isThreadRunning());
    EXPECT_LT (millisecondsTaken ([&] { second.reset(); }), 2000);

    EXPECT_EQ (outbox.remaining(), juce::StringArray ({ "r.json", "s.json" }));
    // s.json was not tried while the sender was stopping.
    EXPECT_EQ (server.numRequests(), 1u);
}
