/*
 * Pins down what one sendOutbox pass does with an outbox folder: which files it posts, in what
 * order and bytes, to which URLs, and which it deletes or keeps. Most tests fill a temporary
 * outbox, start a local server whose handler scripts the answers, run a pass on the calling
 * thread, then compare the returned count, the bodies received and the files left. A record leaves
 * the disk after a 2xx answer or when it holds nothing that can be sent; otherwise it stays for a
 * later pass. The last test repeats passes under random faults until the outboxes are drained.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "OutboxFixture.h"
#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackFiles.h"
#include "feedback/FeedbackSender.h"

TEST (FeedbackSender, PassDeletesEmptyFilesSendsInOrderAndStopsAtTheFirstFailure)
{
    Outbox outbox;
    outbox.add ("a.json", "");
    outbox.addRecord ("b.json");
    outbox.addRecord ("c.json");
    outbox.addRecord ("d.json");
    // b.json is request 0 and gets 201; c.json gets 500, which ends the pass before d.json is
    // tried. a.json is deleted without a request and without being counted, so the result is 1 and
    // not 2.
    Server server ([] (const Server::Request&, int index) { return Server::status (index == 0 ? 201 : 500); });

    EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}), 1);
    EXPECT_EQ (outbox.remaining(), juce::StringArray ({ "c.json", "d.json" }));
    EXPECT_EQ (bodiesSeenBy (server), (std::vector<std::string> { recordText ("b.json"), recordText ("c.json") }));
}

TEST (FeedbackSender, OnlyA2xxAnswerDeliversARecord)
{
    // Serves as the Location of the redirects below. Its connection count stays at zero only if
    // none of them is followed.
    Server redirectTarget;
    const auto location = "Location: " + redirectTarget.url() + "\r\n";

    struct Case { int status; juce::String extraHeaders; bool delivered; };
    const Case cases[] = {
        { 200, {}, true }, { 204, {}, true }, { 299, {}, true },
        { 300, {}, false }, { 301, location, false }, { 302, location, false }, { 303, location, false }, { 307, location, false },
        { 308, location, false }, { 404, {}, false }, { 500, {}, false }, { 503, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        Outbox outbox;
        const auto record = outbox.addRecord ("r.json");
        Server server ([&] (const Server::Request&, int) { return Server::Reply { Server::Action::answer, c.status, c.extraHeaders }; });

        EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}), c.delivered ? 1 : 0);
        EXPECT_EQ (record.existsAsFile(), ! c.delivered);
        // One request for the failures too: a refused record is not tried again within the same
        // pass.
        EXPECT_EQ (server.numRequests(), 1u);
    }

    EXPECT_EQ (redirectTarget.numConnections(), 0u);

    // Neither action yields a status, which has to count as a failure and leave the file in place.
    for (const auto& failure : { Server::Action::close, Server::Action::hang })
    {
        Outbox outbox;
        const auto record = outbox.addRecord ("r.json");
        Server server ([&] (const Server::Request&, int) { return Server::act (failure); });
        EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}, { 1000, nullptr }), 0);
        EXPECT_TRUE (record.existsAsFile());
    }

    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    EXPECT_EQ (sendOutbox (outbox.folder(), refusedUrl(), {}), 0);
    EXPECT_TRUE (record.existsAsFile());

    // Both edges of the delivered range, 200 and 299, with the neighbour outside each. 0 is no
    // HTTP status and must fail as well.
    for (const auto& [status, delivered] : std::map<int, bool> { { 0, false }, { 199, false }, { 200, true }, { 299, true }, { 300, false } })
        EXPECT_EQ (isDeliveredStatus (status), delivered) << status;
}

TEST (FeedbackSender, RequestIsAJsonPostOfTheFileBytes)
{
    TempFolder temp;
    // The text mixes two-byte and four-byte characters, quotes that JSON has to escape and a line
    // break, so a change of encoding or escaping on the way would show in the body.
    ASSERT_TRUE (storeFeedback (temp.folder, FeedbackStage::day7, juce::String::fromUTF8 ("Tr\xc3\xa8s chaud, \"merci\"\n\xf0\x9f\x98\x80"), {}, 1766487723456));
    const auto record = listOutbox (temp.folder)[0];
    // Has to be read before the pass, since delivery deletes the file.
    const auto bytes = fileBytes (record);
    Server server;

    ASSERT_EQ (sendOutbox (temp.folder, server.url(), {}), 1);
    ASSERT_EQ (server.numRequests(), 1u);
    const auto request = server.getRequests()[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, "/api/feedback");
    EXPECT_EQ (request.headerValues ("Content-Type"), juce::StringArray ("application/json"));
    // The header counts bytes. A length counted in characters would be too small as soon as the
    // file holds a multi-byte character.
    EXPECT_EQ (request.headerValues ("Content-Length"), juce::StringArray (juce::String ((int) bytes.size())));
    EXPECT_EQ (bodyOf (request), bytes);
    EXPECT_FALSE (record.exists());
}

TEST (FeedbackSender, RecordWithAByteOrderMarkIsPostedAsUtf8)
{
    const std::string record = "{\"id\": \"r\", \"text\": \"caf\xc3\xa9 \xf0\x9f\x98\x80\"}";
    const auto text = juce::String::fromUTF8 (record.c_str());
    const std::string replacement = "\xef\xbf\xbd";
    const auto recordWithText = [] (const std::string& bytes) { return "{\"id\": \"r\", \"text\": \"" + bytes + "\"}"; };

    // posted lists the bodies the server must see, so its size is also the expected delivered
    // count: 1 for a record that can be sent, 0 for a file that is dropped.
    struct Case { const char* encoding; std::string bytes; std::vector<std::string> posted; };
    const Case cases[] = {
        { "UTF-8", record, { record } },
        { "UTF-8 with a byte-order mark", utf8ByteOrderMark + record, { record } },
        { "UTF-16 LE, emoji as a surrogate pair", utf16WithByteOrderMark (text, false), { record } },
        { "UTF-16 BE, emoji as a surrogate pair", utf16WithByteOrderMark (text, true), { record } },
        // Not UTF-8, so read as Windows-1252 and posted as its UTF-8.
        { "invalid UTF-8", "{\"id\": \"r\", \"text\": \"caf\xe9 \x80\"}", { "{\"id\": \"r\", \"text\": \"caf\xc3\xa9 \xe2\x82\xac\"}" } },
        // Sequences that JUCE takes for UTF-8 but that are not well-formed: each one is a U+FFFD.
        { "overlong 2-byte form", recordWithText ("x\xc1\x81y"), { recordWithText ("x" + replacement + "y") } },
        { "overlong 4-byte form", recordWithText ("x\xf0\x80\x81\x81y"), { recordWithText ("x" + replacement + "y") } },
        { "surrogate written as UTF-8", recordWithText ("x\xed\xa0\x80y"), { recordWithText ("x" + replacement + "y") } },
        { "UTF-16 LE, lone high surrogate before U+FF01", utf16WithByteOrderMark (u"{\"id\": \"r\", \"text\": \"\xd83d\xff01\"}", false),
          { recordWithText (replacement + "\xef\xbc\x81") } },
        { "UTF-16 BE, two low surrogates", utf16WithByteOrderMark (u"{\"id\": \"r\", \"text\": \"\xdc00\xdc00\"}", true),
          { recordWithText (replacement + replacement) } },
        { "UTF-16 LE, high surrogate as the last unit", utf16WithByteOrderMark (u"{\"id\": \"r\"}\xd800", false), { "{\"id\": \"r\"}" + replacement } },
        { "a UTF-8 byte-order mark only", utf8ByteOrderMark, {} },
        { "a UTF-16 byte-order mark only", utf16WithByteOrderMark (u"", false), {} },
        { "UTF-16 array", utf16WithByteOrderMark ("[1, 2]", true), {} },
        { "UTF-8 text with a byte-order mark", utf8ByteOrderMark + "hello", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.encoding);
        Outbox outbox;
        const auto file = outbox.add ("r.json", c.bytes);
        Server server;

        EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}), (int) c.posted.size());
        EXPECT_EQ (bodiesSeenBy (server), c.posted);
        // The file goes in every case, either because it was delivered or because it holds no JSON
        // object, as with the lone byte-order marks, the array and the plain text. Kept files of
        // that kind would come up again in each later pass.
        EXPECT_FALSE (file.exists());

        // Checked apart from the table, so an ill-formed expected string cannot hide an ill-formed
        // body.
        for (const auto& body : bodiesSeenBy (server))
            EXPECT_TRUE (isWellFormedUtf8 (body));
    }
}

TEST (WellFormedUtf8, RefusesWhatJuceLetsThrough)
{
    // Includes the edges of the valid ranges: \xed\x9f\xbf is U+D7FF, the last code point before
    // the surrogates, and \xf4\x8f\xbf\xbf is U+10FFFF, the highest there is.
    for (const std::string bytes : { "A", "caf\xc3\xa9", "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf" })
        EXPECT_TRUE (isWellFormedUtf8 (bytes)) << bytes;

    // Overlong forms and surrogates, which isValidString alone would let through. \xc1\x81, for
    // example, spells the letter A (0x41) in two bytes, and \xed\xa0\x80 is the surrogate U+D800.
    for (const std::string bytes : { "\xc0\xad", "\xc1\x81", "\xe0\x81\x81", "\xf0\x80\x81\x81", "\xed\xa0\x80", "\xed\xbf\xbf" })
    {
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (bytes.c_str(), (int) bytes.size())) << bytes;
        EXPECT_FALSE (isWellFormedUtf8 (bytes)) << bytes;
    }

    // In order: a continuation byte without a lead, a lead at the end of the text, a lead followed
    // by ASCII, U+110000 just above the highest code point, a five-byte form, and a byte that
    // UTF-8 does not use.
    for (const std::string bytes : { "\x81", "\xc3", "\xc3\x28", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80", "\xff" })
        EXPECT_FALSE (isWellFormedUtf8 (bytes)) << bytes;

    // Like JUCE's check and a juce::String, the text ends at a zero byte.
    EXPECT_TRUE (isWellFormedUtf8 (std::string ("ok\0\xc1\x81", 5)));
    // The length limits what is examined: the same bytes fail at length 4 and pass at length 2,
    // where only "ok" is seen.
    EXPECT_FALSE (isWellFormedUtf8 ("ok\xc1\x81", 4));
    EXPECT_TRUE (isWellFormedUtf8 ("ok\xc1\x81", 2));
}

TEST (FeedbackSender, OnlyVisibleJsonFilesOfTheOutboxAreSentOrDeleted)
{
    Outbox outbox;
    outbox.add ("notes.txt", recordText ("notes"));
    outbox.add ("sub/x.json", recordText ("sub"));
    // A folder whose name ends in .json, so the extension alone must not make an entry a record.
    getOutboxFolder (outbox.folder()).getChildFile ("d.json").createDirectory();
    // A visible empty file is deleted by a pass, so this one shows that the leading dot prevents
    // deletion; the next one, with a full record in it, shows that it prevents sending.
    outbox.add (".x_temp1a2b.json", "");
    outbox.add (".y_temp3c4d.json", recordText ("temp"));
    outbox.add ("f.json", recordText ("f"));
    outbox.add ("A.JSON", recordText ("A"));
    outbox.add ("0.json", recordText ("0"));
    outbox.add ("list.json", "[1, 2]");
    outbox.add ("plain.json", "hello");
    Server server;

    // Three are delivered in the order of their names, not of their creation, and A.JSON counts
    // despite its upper-case extension. list.json and plain.json are deleted without being posted
    // or counted.
    EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}), 3);
    EXPECT_EQ (bodiesSeenBy (server), (std::vector<std::string> { recordText ("0"), recordText ("A"), recordText ("f") }));
    EXPECT_EQ (outbox.remaining(), juce::StringArray ({ ".x_temp1a2b.json", ".y_temp3c4d.json", "d.json", "notes.txt", "sub", "sub/x.json" }));
}

TEST (FeedbackSender, OnlyHttpsOrLoopbackHttpIsEverContacted)
{
    struct Case { const char* url; bool permitted; };
    const Case cases[] = {
        { "https://feedback.example.com/api/feedback", true },
        { "HTTPS://feedback.example.com:8443/api/feedback", true },
        { "http://127.0.0.1:8080/api/feedback", true },
        { "http://localhost/api/feedback", true },
        { "http://[::1]:8080/api/feedback", true },
        { "", false },
        { "feedback.example.com/api/feedback", false },
        { "http://feedback.example.com/api/feedback", false },
        { "http://127.0.0.1.example.com/api/feedback", false },
        { "http://localhost.example.com/api/feedback", false },
        { "http://127.0.0.1@example.com/api/feedback", false },
        { "http://user:pw@127.0.0.1/api/feedback", false },
        { "http://127.0.0.1:80x/api/feedback", false },
        { "http://127.0.0.1\\@example.com/api/feedback", false },
        { "https:///api/feedback", false },
        { "file:///etc/passwd", false },
        { "ftp://127.0.0.1/api/feedback", false },
        { "https://feedback.example.com/api/feedback\r\nX-Injected: 1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPermittedEndpoint (c.url), c.permitted) << c.url;

    const auto configured = getFeedbackEndpoint();
    // The configured endpoint has to pass the same rule; otherwise no record would ever be sent to
    // it.
    EXPECT_TRUE (isPermittedEndpoint (configured)) << configured;
    EXPECT_TRUE (configured.endsWith ("/api/feedback"));

    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    Server server;
    const auto port = juce::String (server.getPort());

    // Both URLs name the port of a running server, so the zero request count below comes from the
    // refusal and not from a dead address. The sender has to refuse before it starts its thread.
    for (const auto& url : { "ftp://127.0.0.1:" + port + "/api/feedback", "http://x@127.0.0.1:" + port + "/api/feedback" })
    {
        EXPECT_EQ (sendOutbox (outbox.folder(), url, {}), 0);
        beta::FeedbackSender sender;
        sender.requestSend (outbox.folder(), url);
        EXPECT_FALSE (sender.isThreadRunning());
    }

    EXPECT_EQ (server.numRequests(), 0u);
    EXPECT_TRUE (record.existsAsFile());
}

TEST (FeedbackSender, EndlessAnswerIsCutShort)
{
    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    Server server ([] (const Server::Request&, int) { return Server::act (Server::Action::endlessBody); });

    int delivered = -1;
    // The endless body must not hold up the pass: the record counts as delivered although the
    // answer never ends. Code that read to the end would not return.
    EXPECT_LT (millisecondsTaken ([&] { delivered = sendOutbox (outbox.folder(), server.url(), {}); }), 5000);
    EXPECT_EQ (delivered, 1);
    EXPECT_FALSE (record.exists());
}

#if JUCE_LINUX
TEST (FeedbackSender, RecordThatCannotBeReadIsKeptAndSkipped)
{
    Outbox outbox;
    const auto unreadable = getOutboxFolder (outbox.folder()).getChildFile ("a.json");
    getOutboxFolder (outbox.folder()).createDirectory();
    // The link can be opened, but a read at offset 0 of /proc/self/mem fails, even for root, whom
    // file permissions would not stop.
    ASSERT_TRUE (juce::File ("/proc/self/mem").createSymbolicLink (unreadable, true));
    outbox.addRecord ("b.json");
    Server server;

    // Unlike a failed post, a failed read does not end the pass, so b.json still goes out. The
    // unreadable file must not be taken for an empty one either, as that would delete it.
    EXPECT_EQ (sendOutbox (outbox.folder(), server.url(), {}), 1);
    EXPECT_EQ (bodiesSeenBy (server), std::vector<std::string> { recordText ("b.json") });
    EXPECT_TRUE (unreadable.isSymbolicLink());
}
#endif

TEST (FeedbackSender, HangingEndpointIsGivenUpAfterTheConnectionTimeOut)
{
    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    outbox.addRecord ("s.json");
    Server server ([] (const Server::Request&, int) { return Server::act (Server::Action::hang); });

    int delivered = -1;
    const auto taken = millisecondsTaken ([&] { delivered = sendOutbox (outbox.folder(), server.url(), {}); });
    EXPECT_EQ (delivered, 0);
    // One time-out has to cover the whole pass. If s.json were tried after r.json, the server
    // would see two requests and the wait would be about twice as long.
    EXPECT_GE (taken, feedbackConnectionTimeoutMs - 1000);
    EXPECT_LT (taken, feedbackConnectionTimeoutMs + 4000);
    EXPECT_EQ (server.numRequests(), 1u);
    EXPECT_EQ (outbox.remaining(), juce::StringArray ({ "r.json", "s.json" }));
}

// Each request costs JUCE at least 100 ms, so four outboxes are drained side by side.
TEST (FeedbackSender, RandomFaultsLoseNothing)
{
    constexpr int numOutboxes = 4, recordsPerOutbox = 50;
    std::vector<std::unique_ptr<Outbox>> outboxes;

    for (int i = 0; i < numOutboxes; ++i)
    {
        outboxes.push_back (std::make_unique<Outbox>());

        for (int r = 0; r < recordsPerOutbox; ++r)
            outboxes.back()->addRecord (juce::Uuid().toDashedString() + ".json");
    }

    std::mutex mutex;
    // Bodies that were answered with 200. A set keeps a body once however often it is posted, so
    // its final size counts different records and not requests.
    std::set<std::string> acknowledged;
    // The fixed seed repeats the sequence of draws, but which outbox meets which fault still
    // depends on thread timing.
    std::mt19937 random (20251215);
    // The weights add up to 100: 70 % of requests get 200, 15 % get 500, 13 % are closed and 2 %
    // hang.
    std::discrete_distribution<int> pick ({ 70, 15, 13, 2 });

    Server server ([&] (const Server::Request& request, int) {
        // Four workers post at the same time, and neither the set nor the random engine may be
        // changed by two threads at once.
        std::lock_guard<std::mutex> sl (mutex);

        switch (pick (random))
        {
            case 0: acknowledged.insert (bodyOf (request)); return Server::status (200);
            case 1: return Server::status (500);
            case 2: return Server::act (Server::Action::close);
            default: return Server::act (Server::Action::hang);
        }
    });

    std::atomic<int> delivered { 0 }, passes { 0 };
    std::vector<std::thread> workers;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    // Each thread owns a copy of its folder path. The other captures are references to locals of
    // this test, so the threads must be joined before it returns.
    for (auto& outbox : outboxes)
        workers.emplace_back ([&, folder = outbox->folder()] {
            // A pass ends at its first failure, so draining takes many of them. The limits on
            // passes and time turn a record that never gets through into a failed expectation
            // instead of an endless loop.
            for (int pass = 0; pass < 1000 && ! listOutbox (folder).isEmpty() && juce::Time::getMillisecondCounter() < deadline; ++pass)
            {
                delivered += sendOutbox (folder, server.url(), {}, { 1000, nullptr });
                ++passes;
            }
        });

    for (auto& w : workers)
        w.join();

    for (auto& outbox : outboxes)
        EXPECT_TRUE (outbox->remaining().isEmpty()) << outbox->remaining().joinIntoString (" ");

    EXPECT_EQ (delivered, numOutboxes * recordsPerOutbox);
    EXPECT_EQ ((int) acknowledged.size(), numOutboxes * recordsPerOutbox);
    // With 70 % success, 200 records need about 200 / 0.7 = 286 requests, so some 86 faults each
    // cost another pass. More than 8 is a low bar which shows that faults did occur.
    EXPECT_GT (passes, 2 * numOutboxes);
}
