/*
 * Runs the outbox sender through a real TLS handshake on loopback. A certificate comes from
 * openssl or from the environment, a Python relay presents it in front of a plain test server, and
 * the sender is given the relay's https URL. The outcome is read from the count that sendOutbox
 * returns, the record on disk and the requests the backend saw. The backend has to exist before
 * the relay, which is started with its port.
 */
#include <gtest/gtest.h>

#include "../CompiledInPath.h"
#include "OutboxFixture.h"
#include "feedback/FeedbackSender.h"

namespace
{
bool runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (60000) && process.getExitCode() == 0;
}

struct Certificate
{
    juce::File cert, key;
};

// A self-signed certificate for 127.0.0.1 that no system trusts.
Certificate makeSelfSignedCertificate (const juce::File& folder)
{
    Certificate made { folder.getChildFile ("cert.pem"), folder.getChildFile ("key.pem") };
    const auto ok = runTool ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                               "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                               "-keyout", made.key.getFullPathName(), "-out", made.cert.getFullPathName() });
    // ASSERT_TRUE needs a function returning void, so a failure is recorded here and the caller
    // still gets both paths.
    EXPECT_TRUE (ok);
    return made;
}

// The test server behind a TLS front (a small Python program) on 127.0.0.1.
class TlsFront
{
public:
    TlsFront (const Certificate& certificate, const Server& backend)
    {
        const auto script = compiledInPath (KV_FEEDBACK_TEST_DIR).getChildFile ("tls_relay.py");
        started = process.start ({ "python3", script.getFullPathName(), certificate.cert.getFullPathName(),
                                   certificate.key.getFullPathName(), juce::String (backend.getPort()) },
                                 juce::ChildProcess::wantStdOut);

        juce::String line;

        // Reads one byte at a time and stops at the first newline, because the relay keeps running
        // and its output has no end to wait for. A first line of "40123" gives port 40123; if the
        // start fails or no output comes, the line stays empty, the port is 0 and isRunning() is
        // false.
        for (char c = 0; started && process.readProcessOutput (&c, 1) == 1 && c != '\n';)
            line += c;

        port = line.getIntValue();
    }

    ~TlsFront() { process.kill(); }

    juce::String url() const { return "https://127.0.0.1:" + juce::String (port) + "/api/feedback"; }
    bool isRunning() const { return started && port > 0; }

private:
    juce::ChildProcess process;
    bool started = false;
    int port = 0;
};
} // namespace

TEST (Https, UntrustedCertificateKeepsTheRecord)
{
    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    Server backend;
    TempFolder keys;
    TlsFront front (makeSelfSignedCertificate (keys.folder), backend);
    ASSERT_TRUE (front.isRunning());

    EXPECT_EQ (sendOutbox (outbox.folder(), front.url(), {}), 0);
    EXPECT_TRUE (record.existsAsFile());
    // Nothing reached the backend, so the pass failed at the handshake and not because of an
    // answer.
    EXPECT_EQ (backend.numRequests(), 0u);
}

// Run by run-trusted-https.sh, which makes the system trust the certificate it names.
TEST (Https, DISABLED_TrustedCertificateDelivers)
{
    const auto cert = juce::SystemStats::getEnvironmentVariable ("KV_TEST_TLS_CERT", {});
    const auto key = juce::SystemStats::getEnvironmentVariable ("KV_TEST_TLS_KEY", {});
    ASSERT_TRUE (cert.isNotEmpty() && key.isNotEmpty());

    Outbox outbox;
    const auto record = outbox.addRecord ("r.json");
    Server backend ([] (const Server::Request&, int) { return Server::status (204); });
    TlsFront front ({ juce::File (cert), juce::File (key) }, backend);
    ASSERT_TRUE (front.isRunning());

    EXPECT_EQ (sendOutbox (outbox.folder(), front.url(), {}), 1);
    EXPECT_FALSE (record.exists());
    EXPECT_EQ (bodiesSeenBy (backend), std::vector<std::string> { recordText ("r.json") });
}
