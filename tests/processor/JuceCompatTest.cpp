/*
 * Tests the small kv helpers that stand between the processor's code and JUCE: float comparison,
 * font options, text width and a timer driven by a callback. The comparison is checked on plain
 * numbers, while the font and timer tests first start JUCE's GUI side, which has to outlive the
 * objects they create.
 */
#include <gtest/gtest.h>

#include "processor/JuceCompat.h"

TEST (JuceCompat, ApproximatelyEqualUsesTheMagnitudeOfEitherSign)
{
    constexpr auto epsF = std::numeric_limits<float>::epsilon();
    constexpr auto infF = std::numeric_limits<float>::infinity();
    const auto nanF = std::numeric_limits<float>::quiet_NaN();

    struct Case { float a, b; bool equal; };
    // The tolerance has to scale with the magnitude, so that negative pairs behave like positive
    // ones, yet stay tiny near zero: the smallest denormal equals 0, but 1e-30 does not. Infinity
    // needs care, because a tolerance scaled by it would be infinite too and would accept the
    // largest finite float.
    const Case floats[] = {
        { 1.0f, 1.0f + epsF, true },
        { -1.0f, -1.0f - epsF, true },
        { -100.0f, -100.0f, true },
        { 0.0f, -0.0f, true },
        { 0.0f, std::numeric_limits<float>::denorm_min(), true },
        { 1.0f, 1.0001f, false },
        { -1.0f, 1.0f, false },
        { 0.0f, 1e-30f, false },
        { nanF, nanF, false },
        { infF, infF, true },
        { infF, -infF, false },
        { infF, std::numeric_limits<float>::max(), false },
    };
    for (const auto& c : floats)
        EXPECT_EQ (kv::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;

    // In doubles -0.1 * 3.0 is not exactly -0.3; the two differ in the last bit.
    EXPECT_TRUE (kv::approximatelyEqual (-0.1 * 3.0, -0.3));
    EXPECT_FALSE (kv::approximatelyEqual (-0.3, -0.3000001));
    EXPECT_TRUE (kv::approximatelyEqual (7, 7));
    EXPECT_FALSE (kv::approximatelyEqual (7, 8));
}

TEST (JuceCompat, FontOptionsBecomeTheFontTheyDescribe)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::Font bold = kv::FontOptions (13.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ (bold.getHeight(), 13.0f);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FLOAT_EQ (bold.getExtraKerningFactor(), 0.0f);

    const auto typeface = juce::Font (10.0f).getTypefacePtr();
    const juce::Font font = kv::FontOptions (typeface).withHeight (18.0f).withKerningFactor (0.21f);
    EXPECT_EQ (font.getTypefacePtr(), typeface);
    EXPECT_FLOAT_EQ (font.getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.21f);
}

TEST (JuceCompat, StringWidthGrowsWithTextAndKerning)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::Font font (18.0f);

    const auto full = kv::getStringWidth (font, "KESTRINE");
    EXPECT_GT (kv::getStringWidth (font, "KESTR"), 0.0f);
    // The shorter text is a prefix of the longer one, so the extra letters alone account for the
    // difference.
    EXPECT_LT (kv::getStringWidth (font, "KESTR"), full);
    EXPECT_GT (kv::getStringWidth (font.withExtraKerningFactor (0.2f), "KESTRINE"), full);
    EXPECT_EQ (kv::getStringWidth (font, ""), 0.0f);
}

TEST (JuceCompat, TimedCallbackRunsOnTheMessageThreadUntilStopped)
{
    juce::ScopedJuceInitialiser_GUI juce;
    int calls = 0;
    bool onMessageThread = true;

    kv::TimedCallback timer ([&]
    {
        // A plain int is enough as a counter, since the callback runs on this same thread, from
        // inside the dispatch loop below.
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    EXPECT_FALSE (timer.isTimerRunning());

    timer.startTimer (5);
    EXPECT_TRUE (timer.isTimerRunning());
    EXPECT_EQ (timer.getTimerInterval(), 5);
    // Timer callbacks arrive only while the message loop runs. About 40 would fit into 200 ms, but
    // asking for two keeps the test steady on a busy machine.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_GE (calls, 2);
    EXPECT_TRUE (onMessageThread);

    timer.stopTimer();
    const auto callsWhenStopped = calls;
    // The loop runs once more, so a callback that still came after stopTimer would be counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (calls, callsWhenStopped);
}
