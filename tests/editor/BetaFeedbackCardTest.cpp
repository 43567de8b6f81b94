/*
 * Drives a BetaFeedbackCard by typing, deleting and clicking, and checks when it allows sending,
 * what text it hands over, when it asks to be closed and how it looks. CardUnderTest gives the
 * card callbacks that append to its own lists, so a test acts on the card and then reads those
 * lists. The close request comes from a timer, so tests that concern it let time pass with pumpFor
 * before they look. Layout is checked on glyph positions, painting on the pixels of a snapshot.
 */
#include <gtest/gtest.h>

#include <set>

#include "FeedbackCardFixture.h"
#include "editor/EditorStyle.h"
#include "editor/UiFont.h"
#include "processor/JuceCompat.h"

namespace
{
// One card on the message thread, with counters for what it asks of its owner.
struct CardUnderTest
{
    // Both callbacks capture this, so the object has to stay where it was built. Without onClose
    // the card gets an empty std::function, which would throw std::bad_function_call if it were
    // called.
    explicit CardUnderTest (bool withOnClose = true)
        : card (std::make_unique<BetaFeedbackCard> (
              [this] (const juce::String& text) { sentTexts.add (text); },
              withOnClose ? std::function<void()> ([this] { closeTimesMs.add (juce::Time::getMillisecondCounterHiRes()); })
                          : std::function<void()>()))
    {
        card->setBounds (0, 0, designSize, designSize);
    }

    juce::TextEditor& field() { return FeedbackCardTestAccess::field (*card); }
    juce::TextButton& sendButton() { return FeedbackCardTestAccess::sendButton (*card); }

    // The lists are declared before the card, so they are destroyed after it and outlive the
    // callbacks that write to them. They also stay readable once a test has reset the card.
    juce::StringArray sentTexts;
    juce::Array<double> closeTimesMs;
    std::unique_ptr<BetaFeedbackCard> card;
};

// The card over an opaque backdrop, as it lies over the editor's content.
juce::Image snapshot (BetaFeedbackCard& card, float scale)
{
    // The card dims what lies behind it with a translucent colour, so a known white underneath
    // makes the resulting pixels predictable.
    struct Backdrop : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    } backdrop;

    backdrop.setBounds (0, 0, designSize, designSize);
    backdrop.addAndMakeVisible (card);
    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, scale);
    // The backdrop merely borrows the card. Taking it out again leaves the card without a parent,
    // ready for the next snapshot at another scale.
    backdrop.removeChildComponent (&card);
    return image;
}

// Takes design units, whatever the scale: design point (300, 118) at scale 2 reads image pixel
// (600, 236).
juce::Colour pixelAt (const juce::Image& image, float scale, int designX, int designY)
{
    return image.getPixelAt (juce::roundToInt ((float) designX * scale), juce::roundToInt ((float) designY * scale));
}

// Compares each channel on its own, with the tolerance included, and ignores alpha.
bool nearColour (juce::Colour actual, juce::uint32 expectedRgb, int tolerance = 2)
{
    const juce::Colour expected (expectedRgb);
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
        && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
        && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Pixels of the area, in design units, that are close to the colour: how much text is drawn.
int countPixelsNear (const juce::Image& image, float scale, juce::Rectangle<int> designArea, juce::uint32 rgb)
{
    // Rounds outward, so a fractional scale cannot cut off a row or column at the edge.
    const auto area = designArea.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += nearColour (image.getPixelAt (x, y), rgb, 40) ? 1 : 0;

    return count;
}

// Blanks at both ends, quotes and a line break are there so that trimming or rewriting on the way
// to the callback would show.
const juce::String enoughText { "  Warm low end. \"Mode 2\" is great.\nMissing: a mix control.  " };
} // namespace

TEST (FeedbackCard, SendIsUsableExactlyWhileTheTextHoldsTenNonBlankCharacters)
{
    CardUnderTest t;
    EXPECT_EQ (t.card->getComponentID(), "betaFeedback");
    EXPECT_FALSE (t.sendButton().isEnabled()) << "empty";

    // The letters a to i make nine; counting even one of the spaces, tabs or line breaks would
    // reach ten and enable the button.
    typeInto (*t.card, " \t a b\n c  d\r\n e f g h \n\n i \t");
    EXPECT_FALSE (t.sendButton().isEnabled()) << "nine non-blank characters among blanks and line breaks";

    // A click that reaches the handler anyway (the button only looks disabled to the mouse).
    t.sendButton().onClick();
    EXPECT_TRUE (t.sentTexts.isEmpty());
    EXPECT_FALSE (t.card->isSent());

    typeInto (*t.card, "j");
    EXPECT_TRUE (t.sendButton().isEnabled()) << "the tenth";

    pressBackspace (*t.card);
    EXPECT_FALSE (t.sendButton().isEnabled()) << "the tenth deleted again";

    typeInto (*t.card, juce::String::fromUTF8 ("\xc3\xa9"));
    EXPECT_TRUE (t.sendButton().isEnabled()) << "an accented letter counts as one character";
}

TEST (FeedbackCard, FieldTakesAtMostFourThousandCharacters)
{
    CardUnderTest t;

    // 3998 letters and three accented ones make 4001, so the last is dropped. A limit in UTF-8
    // bytes would stop after one accented letter, at 3999 characters, since each takes two bytes.
    typeInto (*t.card, juce::String::repeatedString ("x", 3998));
    typeInto (*t.card, juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9\xc3\xa9"));
    EXPECT_EQ (t.field().getTotalNumChars(), 4000) << "characters, not bytes";
    EXPECT_TRUE (t.field().getText().endsWith (juce::String::fromUTF8 ("x\xc3\xa9\xc3\xa9")));

    typeInto (*t.card, "y");
    EXPECT_EQ (t.field().getTotalNumChars(), 4000);

    // A paste goes through the same limit.
    t.field().clear();
    // 5000 characters arrive at once and the first 4000 stay, which is "abcde" 800 times: a text
    // that is too long is cut, not refused.
    typeInto (*t.card, juce::String::repeatedString ("abcde", 1000));
    EXPECT_EQ (t.field().getText(), juce::String::repeatedString ("abcde", 800));
}

TEST (FeedbackCard, SendHandsOverTheTextOnceThenThanksAndAsksToCloseOnce)
{
    CardUnderTest t;
    typeInto (*t.card, enoughText);

    // Taken before the click, so the measured delay also contains the time the click itself needs.
    const auto sentAt = juce::Time::getMillisecondCounterHiRes();
    clickSend (*t.card);
    EXPECT_EQ (t.sentTexts, juce::StringArray (enoughText)) << "the text as typed, blanks and all";
    EXPECT_TRUE (t.card->isSent());
    EXPECT_FALSE (t.field().isVisible());
    EXPECT_FALSE (t.sendButton().isVisible());

    // Another click already on its way, or a key press on the hidden button, sends nothing more.
    t.sendButton().onClick();
    EXPECT_EQ (t.sentTexts.size(), 1);

    // Long enough for a close timer that kept running to fire a second time.
    pumpFor (2 * BetaFeedbackCard::closeDelayMs + 200);
    // Stops the test here unless there is exactly one entry, because the next line reads it.
    ASSERT_EQ (t.closeTimesMs.size(), 1);
    const auto delayMs = t.closeTimesMs[0] - sentAt;
    // JUCE's timer thread counts a late wake-up against a timer started since, so on a busy
    // machine a timer may fire some tens of milliseconds early.
    EXPECT_GE (delayMs, BetaFeedbackCard::closeDelayMs - 100);
    EXPECT_LE (delayMs, BetaFeedbackCard::closeDelayMs + 1000);
    EXPECT_TRUE (t.card->isSent()) << "the card waits for its owner";
    EXPECT_EQ (t.sentTexts.size(), 1);
}

TEST (FeedbackCard, NoCloseRequestFromACardThatIsGoneOrHasNoOneToAsk)
{
    CardUnderTest deletedEarly;
    CardUnderTest withoutOnClose (false);

    for (auto* t : { &deletedEarly, &withoutOnClose })
    {
        typeInto (*t->card, enoughText);
        clickSend (*t->card);
        ASSERT_TRUE (t->card->isSent());
    }

    // Half the delay passes with the request still pending, then one card is deleted. The full
    // delay after that reaches one and a half delays, well past the moment the request was due.
    pumpFor (BetaFeedbackCard::closeDelayMs / 2);
    deletedEarly.card.reset();
    pumpFor (BetaFeedbackCard::closeDelayMs);

    EXPECT_TRUE (deletedEarly.closeTimesMs.isEmpty());
    EXPECT_TRUE (withoutOnClose.card->isSent()) << "stays thanking until its owner removes it";
    EXPECT_FALSE (withoutOnClose.field().isVisible());
}

TEST (FeedbackCard, RestoredTextIsEditableAndSendable)
{
    CardUnderTest t;
    t.card->restoreText (enoughText);
    EXPECT_EQ (t.field().getText(), enoughText);
    EXPECT_TRUE (t.sendButton().isEnabled()) << "at once, without waiting for the field's change message";

    clickSend (*t.card);
    EXPECT_EQ (t.sentTexts, juce::StringArray (enoughText));
}

// Every text must be readable at its size: on its lines, inside its rectangle, never cut short
// with an ellipsis or squeezed.
TEST (FeedbackCard, TextsFitTheirRectanglesWithoutBeingCutOrSqueezed)
{
    struct Case
    {
        const char* text;
        float height;
        bool bold;
        juce::Rectangle<float> area;
        int maxLines;
    };

    // Texts, sizes and rectangles are written out here and not read from the card, so a change to
    // the card's layout has to be repeated in this table to stay covered.
    const Case cases[] {
        { "ONE WEEK WITH KESTRINE", 19.0f, true, { 104, 146, 392, 26 }, 1 },
        { "Before you carry on, tell us in a few words how it is going. The sound keeps running while you write.",
          14.0f, false, { 104, 184, 392, 64 }, 3 },
        { "A few words are enough. Sent to Quorvel with the plug-in version, your host and your Windows version.",
          11.0f, false, { 104, 412, 282, 44 }, 3 },
        { "THANK YOU", 19.0f, true, { 80, 118, 440, 320 }, 1 },
        { "Your feedback is on its way.", 14.0f, false, { 80, 178, 440, 300 }, 1 },
        { "What do you like? What is missing? Anything that bugs you?", 14.0f, false, { 114, 270, 382, 120 }, 1 },
    };

    for (const auto& c : cases)
    {
        const auto font = getUiFont (c.height, c.bold);
        juce::GlyphArrangement glyphs;
        // The last argument is the smallest horizontal scale allowed; 1.0 rules out squeezing, so
        // text that does not fit loses characters to an ellipsis, and the comparison of the drawn
        // characters below notices.
        glyphs.addFittedText (font, c.text, c.area.getX(), c.area.getY(), c.area.getWidth(), c.area.getHeight(),
                              juce::Justification::centred, c.maxLines, 1.0f);

        juce::String drawn;
        std::set<float> baselines;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
            // Glyphs on one line share a baseline, so the number of distinct values is the number
            // of lines.
            baselines.insert (glyphs.getGlyph (i).getBaselineY());
        }

        // Spaces are left out on both sides because breaking a line may swallow the one at the
        // break.
        EXPECT_EQ (drawn.removeCharacters (" "), juce::String (c.text).removeCharacters (" ")) << c.text;
        EXPECT_LE ((int) baselines.size(), c.maxLines) << c.text;
        EXPECT_TRUE (c.area.contains (glyphs.getBoundingBox (0, -1, true))) << c.text;
    }
}

TEST (FeedbackCard, PaintsItsPanelOverADimmedBackgroundAtBothEndsOfTheWindowSizes)
{
    constexpr juce::uint32 white = 0xffffffff;

    for (const auto sent : { false, true })
    {
        CardUnderTest t;
        if (sent)
        {
            typeInto (*t.card, enoughText);
            clickSend (*t.card);
        }

        for (const auto scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (sent ? "sent" : "collecting") + " at " + juce::String (scale * (float) designSize));
            const auto image = snapshot (*t.card, scale);
            ASSERT_EQ (image.getWidth(), juce::roundToInt (scale * (float) designSize));

            // Black at 0xcc, which is 204 of 255 or 0.8, leaves a fifth of the white: a grey of
            // about 51 per channel.
            const auto dimmed = juce::Colour (white).interpolatedWith (juce::Colours::black, 0xcc / 255.0f);
            EXPECT_TRUE (nearColour (pixelAt (image, scale, 20, 20), dimmed.getARGB())) << "outside the panel";
            EXPECT_TRUE (nearColour (pixelAt (image, scale, 90, 400), 0xff131211)) << "inside the panel";
            EXPECT_TRUE (nearColour (pixelAt (image, scale, 300, 118), accentColour, 60)) << "the border";

            // The field, where it shows, is its own colour; in the sent state the panel shows there.
            EXPECT_TRUE (nearColour (pixelAt (image, scale, 120, 380), sent ? 0xff131211 : 0xff1c1a18));

            // The thank-you title is centred in { 80, 118, 440, 320 }, so its middle lies at y
            // 278, the middle of the strip from 266 to 290.
            const auto titleArea = sent ? juce::Rectangle<int> (200, 266, 200, 24) : juce::Rectangle<int> (104, 146, 392, 26);
            // The threshold grows with the pixel area of the text: 30 at scale 1, 120 at scale 2.
            EXPECT_GT (countPixelsNear (image, scale, titleArea, accentColour), 30 * scale * scale) << "a title in the accent";
            EXPECT_EQ (countPixelsNear (image, scale, { 104, 184, 392, 64 }, 0xffede6d6) > 0, ! sent) << "the body text";
        }
    }
}
