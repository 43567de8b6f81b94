#include "EditorFixture.h"
#include "FeedbackCardFixture.h"
#include "TestFeedbackEndpoint.h"

#include "../feedback/LoopbackHttpServer.h"
#include "feedback/FeedbackEndpoint.h"
#include "feedback/FeedbackSender.h"

namespace
{
juce::int64 nowMs()
{
    return juce::Time::currentTimeMillis();
}

const juce::String typedText { "  Warm low end. \"Mode 2\" is great.\nMissing: a mix control.  " };

// Editors on a fresh feedback folder, posting to a loopback server of their own.
class FeedbackGlue : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is removed below: it must be the test program's own, never a real user's.
        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        ASSERT_TRUE (folder.isAChildOf (temp)) << folder.getFullPathName();

        folder.deleteRecursively();
        setTestFeedbackEndpoint (server.url());
    }

    void TearDown() override
    {
        setTestFeedbackEndpoint ({});
        folder.deleteRecursively();
    }

    // An installation that began this long ago.
    void startInstallation (juce::int64 agoMs)
    {
        ASSERT_TRUE (saveState (folder, { juce::Uuid().toDashedString(), nowMs() - agoMs, false }));
    }

    static BetaFeedbackCard* cardOf (PluginEditor& editor)
    {
        return dynamic_cast<BetaFeedbackCard*> (EditorTestAccess::content (editor).findChildWithID ("betaFeedback"));
    }

    static BetaFeedbackCard& shownCard (PluginEditor& editor)
    {
        auto* card = cardOf (editor);
        if (card == nullptr)
            throw std::runtime_error ("no feedback card is shown");
        return *card;
    }

    juce::var onlyRequestBody() const
    {
        const auto requests = server.getRequests();
        return requests.size() == 1 ? juce::JSON::parse (requests[0].body.toString()) : juce::var();
    }

    const juce::File folder = defaultFeedbackFolder();
    LoopbackHttpServer server;
};
} // namespace

TEST_F (FeedbackGlue, FirstEditorStartsTheWeekAndShowsNoCard)
{
    PluginProcessor processor;
    const auto before = nowMs();
    auto editor = openEditor (processor);
    const auto after = nowMs();

    const auto state = loadState (folder);
    EXPECT_EQ (state.installId.length(), 36);
    EXPECT_GE (state.firstRunMs, before);
    EXPECT_LE (state.firstRunMs, after);
    EXPECT_FALSE (state.day7Done);
    EXPECT_EQ (cardOf (*editor), nullptr);

    // A second editor finds the week under way and leaves it as it is.
    PluginProcessor other;
    auto otherEditor = openEditor (other);
    EXPECT_EQ (loadState (folder).firstRunMs, state.firstRunMs);
    EXPECT_EQ (cardOf (*otherEditor), nullptr);
}

TEST_F (FeedbackGlue, AWeekAfterFirstUseTheCardCoversEveryControlAtOnceAtEverySize)
{
    startInstallation (day7DelayMs + 1000);
    PluginProcessor processor;

    for (const auto width : { 450, 600, 1200 })
    {
        SCOPED_TRACE (width);
        processor.setEditorWidth (width);
        auto editor = openEditor (processor);
        auto& card = shownCard (*editor);
        auto& content = EditorTestAccess::content (*editor);

        EXPECT_TRUE (card.isVisible());
        EXPECT_EQ (content.getChildComponent (content.getNumChildComponents() - 1), &card) << "in front of all";
        EXPECT_EQ (card.getBounds(), juce::Rectangle<int> (0, 0, 600, 600));
        EXPECT_EQ (editor->getLocalArea (&card, card.getLocalBounds()), editor->getLocalBounds());

        // Whatever the user points at, the card takes the mouse.
        for (auto* control : content.getChildren())
        {
            if (control == &card || ! control->isVisible())
                continue;

            auto* hit = content.getComponentAt (control->getBounds().getCentre());
            EXPECT_TRUE (hit == &card || card.isParentOf (hit)) << control->getComponentID() << control->getName();
        }
    }
}

// Nothing the skins paint over their controls (the Vintage lighting) may tint the card.
TEST_F (FeedbackGlue, TheCardIsDrawnUntintedOverEitherSkin)
{
    startInstallation (day7DelayMs + 1000);
    PluginProcessor processor;
    processor.setEditorWidth (900);
    auto editor = openEditor (processor);
    ASSERT_NE (cardOf (*editor), nullptr);

    for (const auto vintage : { true, false })
    {
        SCOPED_TRACE (vintage ? "Vintage" : "Modern");
        EditorTestAccess::setVintageSkin (*editor, vintage);
        pumpFor (600); // past the fade from black that follows a skin change

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        const auto fieldColour = image.getPixelAt (juce::roundToInt (120 * 1.5), juce::roundToInt (380 * 1.5));
        EXPECT_EQ (fieldColour.getARGB() & 0xffffff, 0x1c1a18u) << "the text field, as the card paints it";
    }
}

TEST_F (FeedbackGlue, AnOpenEditorShowsTheCardWithinACheckOfTheWeekEnding)
{
    constexpr int checkIntervalMs = 3000, weekEndsInMs = 1000, lateTimerMs = 1000;
    startInstallation (day7DelayMs / 2);

    PluginProcessor processor;
    auto editor = openEditor (processor);
    EXPECT_EQ (cardOf (*editor), nullptr);

    // The week is brought to its end only once the editor is open, however long opening took
    // on a loaded machine; every check reads the state afresh.
    const auto weekEndsAt = juce::Time::getMillisecondCounterHiRes() + weekEndsInMs;
    startInstallation (day7DelayMs - weekEndsInMs);

    ASSERT_TRUE (pumpUntil ([&] { return cardOf (*editor) != nullptr; }, 20000));
    const auto shownAt = juce::Time::getMillisecondCounterHiRes();
    EXPECT_GE (shownAt, weekEndsAt - 100) << "not before the week is over";
    EXPECT_LE (shownAt - weekEndsAt, checkIntervalMs + lateTimerMs) << "at the first check after the week ended, not a later one";
}

TEST_F (FeedbackGlue, SendInOneOfTwoEditorsStoresOneRecordDeliversItAndEndsTheCardsForGood)
{
    startInstallation (day7DelayMs + 1000);

    // As the VST3 wrapper creates its processors.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
    PluginProcessor first, second;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto sending = openEditor (first);
    auto watching = openEditor (second);
    auto& card = shownCard (*sending);
    ASSERT_NE (cardOf (*watching), nullptr);

    typeInto (card, typedText);
    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    clickSend (card);

    // A check that now finds the feedback done leaves the thanks up until the card's own close.
    EditorTestAccess::checkFeedbackCard (*sending);
    EXPECT_EQ (cardOf (*sending), &card);

    ASSERT_TRUE (server.waitForRequests (1, 10000));
    const auto record = onlyRequestBody();
    ASSERT_TRUE (record.isObject());
    EXPECT_EQ (record["stage"].toString(), "day7");
    EXPECT_EQ (record["text"].toString(), typedText.trim());
    EXPECT_EQ (record["plugin"].toString(), "Kestrine Vesk");
    EXPECT_EQ (record["version"].toString(), "1.0.0");
    EXPECT_EQ (record["format"].toString(), "VST3");
    EXPECT_EQ (record["host"].toString(), juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (record["os"].toString(), juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (record["installId"].toString(), loadState (folder).installId);
    EXPECT_TRUE (loadState (folder).day7Done);

    // The other editor's unsent card goes at its next check; the sent one once it has thanked.
    ASSERT_TRUE (pumpUntil ([&] { return cardOf (*watching) == nullptr; }, 3000 + 1500));
    ASSERT_TRUE (pumpUntil ([&] { return cardOf (*sending) == nullptr; }, 3000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - sentAt, BetaFeedbackCard::closeDelayMs - 100);

    pumpFor (3000 + 300);
    EXPECT_EQ (cardOf (*sending), nullptr) << "no card comes back after a check";
    EXPECT_EQ (cardOf (*watching), nullptr);

    sending.reset();
    auto next = openEditor (first);
    EXPECT_EQ (cardOf (*next), nullptr);

    EXPECT_TRUE (pumpUntil ([&] { return listOutbox (folder).isEmpty(); }, 3000)) << "delivered records are removed";
    EXPECT_EQ (server.numRequests(), 1u) << "exactly one record was stored";
}

TEST_F (FeedbackGlue, AnUnsentCardGoesWithItsEditorAndComesBackEmptyInTheNext)
{
    startInstallation (day7DelayMs + 1000);
    PluginProcessor processor;

    {
        auto editor = openEditor (processor);
        typeInto (shownCard (*editor), typedText);
    }

    auto next = openEditor (processor);
    auto& card = shownCard (*next);
    EXPECT_FALSE (card.isSent());
    EXPECT_TRUE (FeedbackCardTestAccess::field (card).isEmpty());
    EXPECT_FALSE (loadState (folder).day7Done);
    EXPECT_EQ (server.numRequests(), 0u);
}

// The card's close is either still timed or already queued when the window closes; either
// way the record is kept and the close finds no editor to act on.
TEST_F (FeedbackGlue, ClosingTheEditorSoonAfterSendKeepsTheRecordAndShowsNoCardAgain)
{
    for (const auto closeAlreadyQueued : { false, true })
    {
        SCOPED_TRACE (closeAlreadyQueued ? "close queued" : "close timed");
        folder.deleteRecursively();
        startInstallation (day7DelayMs + 1000);
        const auto requestsBefore = server.numRequests();

        PluginProcessor processor;
        {
            auto editor = openEditor (processor);
            auto& card = shownCard (*editor);
            typeInto (card, typedText);
            clickSend (card);

            if (closeAlreadyQueued)
                FeedbackCardTestAccess::finishCloseDelay (card);
        }

        pumpFor (BetaFeedbackCard::closeDelayMs + 300);
        EXPECT_TRUE (loadState (folder).day7Done);
        EXPECT_TRUE (server.waitForRequests (requestsBefore + 1, 10000));

        auto next = openEditor (processor);
        EXPECT_EQ (cardOf (*next), nullptr);
    }
}

// A record that cannot be written must not pass for sent: the card comes back holding the text.
TEST_F (FeedbackGlue, ARecordThatCannotBeWrittenBringsTheCardBackWithItsText)
{
    startInstallation (day7DelayMs + 1000);
    const auto blockedOutbox = getOutboxFolder (folder);
    ASSERT_TRUE (blockedOutbox.create()) << "a file where the outbox folder belongs";

    PluginProcessor processor;
    auto editor = openEditor (processor);
    typeInto (shownCard (*editor), typedText);
    clickSend (shownCard (*editor));
    EXPECT_FALSE (loadState (folder).day7Done);

    ASSERT_TRUE (pumpUntil ([&] { auto* c = cardOf (*editor); return c != nullptr && ! c->isSent(); },
                            BetaFeedbackCard::closeDelayMs + 1000));
    auto& cardAgain = shownCard (*editor);
    EXPECT_EQ (FeedbackCardTestAccess::field (cardAgain).getText(), typedText);
    EXPECT_TRUE (FeedbackCardTestAccess::sendButton (cardAgain).isEnabled());
    EXPECT_EQ (server.numRequests(), 0u);

    // Once the outbox can be written, the same text goes out.
    ASSERT_TRUE (blockedOutbox.deleteFile());
    clickSend (cardAgain);
    ASSERT_TRUE (server.waitForRequests (1, 10000));
    EXPECT_EQ (onlyRequestBody()["text"].toString(), typedText.trim());
    EXPECT_TRUE (loadState (folder).day7Done);
}

// The endpoint is a build setting in UTF-8: a host name outside ASCII must reach the sender whole.
TEST (FeedbackEndpoint, TheConfiguredUrlIsReadAsUtf8)
{
    const auto url = juce::String::fromUTF8 ("https://r\xc3\xbc" "ckmeldung.example/api/feedback");
    setTestFeedbackEndpoint (url);
    EXPECT_EQ (getFeedbackEndpoint(), url);
    setTestFeedbackEndpoint ({});
}
