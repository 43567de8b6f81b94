/*
 * Checks how the processor saves and restores its state, from plain round trips to states of later
 * versions, damaged chunks and use from two threads. Most tests build XML text, wrap it in JUCE's
 * binary header, load it and compare the next save with expected text. The comparison is exact, so
 * the order of attributes and child elements matters as much as their values. The parser and the
 * version reader are also tested directly, without a processor.
 */
#include <gtest/gtest.h>

#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "processor/StateChunk.h"

#include <random>
#include <thread>

namespace
{
using Bytes = std::vector<char>;

Bytes toBytes (const juce::MemoryBlock& block)
{
    return { block.begin(), block.end() };
}

// Shifts rather than copies memory, so the result does not depend on the machine's byte order:
// 0x01020304 becomes 04 03 02 01.
void appendLittleEndian (Bytes& bytes, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
}

// JUCE's binary XML wrapper around any text, with the length field and terminator as given.
Bytes wrap (const std::string& text, juce::uint32 lengthField, bool terminated = true)
{
    // Four magic bytes and four length bytes make the 8-byte header that other helpers and cases
    // count on. The length is written as given, even when it disagrees with the text.
    Bytes bytes { 'V', 'C', '2', '!' };
    appendLittleEndian (bytes, lengthField);
    bytes.insert (bytes.end(), text.begin(), text.end());

    if (terminated)
        bytes.push_back (0);

    return bytes;
}

// The length field counts the text alone, without the terminating zero.
Bytes wrap (const std::string& text)
{
    return wrap (text, (juce::uint32) text.size());
}

// Drops the 8-byte header and the final zero, so the chunk must be a complete, terminated one of
// at least 9 bytes.
std::string xmlTextOf (const Bytes& chunk)
{
    return { chunk.begin() + 8, chunk.end() - 1 };
}

// The space after the declaration belongs to what a save writes; without it the exact comparisons
// fail.
const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

// Lists the parameters alphabetically by ID, as a fresh save does, and not in the order the host
// sees.
std::string knownParams (const std::string& inputGain = "0.0")
{
    return "<PARAM id=\"bypass\" value=\"0.0\"/><PARAM id=\"crossover\" value=\"0.0\"/>"
           "<PARAM id=\"inputGain\" value=\"" + inputGain + "\"/><PARAM id=\"outputGain\" value=\"0.0\"/>"
           "<PARAM id=\"oversampling\" value=\"0.0\"/><PARAM id=\"preset\" value=\"0.0\"/>";
}

// Two entries that match no parameter of this processor. The first has an additional attribute and
// a child element, so a carry that kept only id and value would show.
const std::string unknownParams = "<PARAM id=\"drive2\" value=\"0.25\" extra=\"x\"><SUB a=\"1\"/></PARAM>"
                                  "<PARAM id=\"zeta\" value=\"1\"/>";

std::string stateXml (const std::string& rootAttributes, const std::string& children)
{
    return declaration + "<Parameters " + rootAttributes + ">" + children + "</Parameters>";
}

// GoogleTest builds a new fixture for each test, so every test starts with a processor at its
// defaults. The JUCE initialiser is declared first because it must outlive the processor.
struct StateTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI juce;
    PluginProcessor processor;

    Bytes save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return toBytes (block);
    }

    void load (const Bytes& chunk) { processor.setStateInformation (chunk.data(), (int) chunk.size()); }

    // Returns the value in the parameter's own units (dB, percent, choice index), not normalised.
    float value (const juce::String& id) { return processor.valueTreeState.getRawParameterValue (id)->load(); }

    void set (const juce::String& id, float plainValue)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }
};
} // namespace

TEST_F (StateTest, FreshSaveIsTheWrappedParameterTree)
{
    const auto expectedXml = stateXml ("stateVersion=\"1\" pluginVersion=\"1.0.0\"", knownParams());
    EXPECT_EQ (save(), wrap (expectedXml));
}

TEST_F (StateTest, OwnStateRoundTripsIntoANewInstance)
{
    set (ParamIDs::inputGain, -12.3f);
    set (ParamIDs::outputGain, 4.5f);
    set (ParamIDs::crossover, 66.6f);
    set (ParamIDs::preset, 2.0f);
    set (ParamIDs::bypass, 1.0f);
    set (ParamIDs::oversampling, 1.0f);
    processor.setEditorWidth (800);
    const auto saved = save();
    EXPECT_NE (xmlTextOf (saved).find ("<Parameters uiEditorWidth=\"800\" stateVersion=\"1\""), std::string::npos);

    PluginProcessor other;
    other.setStateInformation (saved.data(), (int) saved.size());

    // Values are compared exactly: a restored parameter must not drift even by a rounding error,
    // or repeated saves would differ.
    for (auto* id : { "inputGain", "outputGain", "crossover", "preset", "bypass", "oversampling" })
        EXPECT_EQ (other.valueTreeState.getRawParameterValue (id)->load(), value (id)) << id;

    EXPECT_EQ (other.getEditorWidth(), 800);
    juce::MemoryBlock again;
    other.getStateInformation (again);
    EXPECT_EQ (toBytes (again), saved);
}

TEST_F (StateTest, LaterVersionKeepsUnknownParamsAndWritesThemBack)
{
    // The unknown entries stand on both sides of the known ones here, while the save puts them
    // after the known ones in their original order.
    load (wrap (stateXml ("uiEditorWidth=\"800\" stateVersion=\"3\" pluginVersion=\"2.0.0\"",
                          "<PARAM id=\"drive2\" value=\"0.25\" extra=\"x\"><SUB a=\"1\"/></PARAM>"
                              + knownParams ("-6.0") + "<PARAM id=\"zeta\" value=\"1\"/>")));
    EXPECT_FLOAT_EQ (value (ParamIDs::inputGain), -6.0f);

    // The save keeps the later stateVersion 3, adds its own version as writerStateVersion, and
    // replaces pluginVersion 2.0.0 with its own.
    const auto expected = stateXml ("uiEditorWidth=\"800\" writerStateVersion=\"1\" stateVersion=\"3\" pluginVersion=\"1.0.0\"",
                                    knownParams ("-6.0") + unknownParams);
    EXPECT_EQ (xmlTextOf (save()), expected);
}

TEST_F (StateTest, StateVersionDecidesWhatIsCarried)
{
    struct Case
    {
        const char* version;
        bool withUnknown;
        const char* savedRoot;
        bool unknownSaved;
    };

    // A missing, unreadable or negative version is treated as version 1, and unknown entries are
    // dropped. Version 2 is kept even when there is nothing unknown to carry. 99999999999 does not
    // fit an int and is held at 2147483647, which still counts as later.
    const Case cases[] = {
        { "1", true, "stateVersion=\"1\" pluginVersion=\"1.0.0\"", false },
        { "", true, "stateVersion=\"1\" pluginVersion=\"1.0.0\"", false },
        { "abc", true, "stateVersion=\"1\" pluginVersion=\"1.0.0\"", false },
        { "-7", true, "stateVersion=\"1\" pluginVersion=\"1.0.0\"", false },
        { "2", false, "writerStateVersion=\"1\" stateVersion=\"2\" pluginVersion=\"1.0.0\"", false },
        { "99999999999", true, "writerStateVersion=\"1\" stateVersion=\"2147483647\" pluginVersion=\"1.0.0\"", true },
    };

    for (const auto& c : cases)
    {
        // An empty version leaves the attribute out altogether instead of writing an empty one.
        const std::string version = *c.version != 0 ? std::string ("stateVersion=\"") + c.version + "\"" : "";
        load (wrap (stateXml (version, knownParams() + (c.withUnknown ? unknownParams : ""))));
        EXPECT_EQ (xmlTextOf (save()), stateXml (c.savedRoot, knownParams() + (c.unknownSaved ? unknownParams : "")))
            << "stateVersion " << c.version;
    }
}

TEST_F (StateTest, VersionOneLoadForgetsWhatALaterStateLeft)
{
    // The first load leaves version 4 and two unknown entries behind; the second must clear both,
    // or an old project would be saved with another one's leftovers.
    load (wrap (stateXml ("stateVersion=\"4\"", knownParams() + unknownParams)));
    load (wrap (stateXml ("stateVersion=\"1\"", knownParams ("3.0"))));
    EXPECT_EQ (xmlTextOf (save()), stateXml ("stateVersion=\"1\" pluginVersion=\"1.0.0\"", knownParams ("3.0")));
}

TEST_F (StateTest, ValuesAreReadSoundly)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };

    // Text that reads as NaN or infinity gives the default. Finite values are limited and snapped
    // instead: 1e30 becomes 100, -1e300 becomes -40 although a float cannot hold it, and 1.234
    // becomes 1.2.
    const Case cases[] = {
        { "inputGain", "nan", 0.0f },        { "inputGain", "inf", 0.0f },     { "outputGain", "-inf", 0.0f },
        { "bypass", "NaN", 0.0f },           { "crossover", "1e30", 100.0f },  { "inputGain", "-1e300", -40.0f },
        { "outputGain", "1.234", 1.2f },     { "preset", "2", 2.0f },
    };

    for (const auto& c : cases)
    {
        set (c.id, 1.0f); // away from the default, so a reset to it shows
        load (wrap (stateXml ("stateVersion=\"1\"",
                              std::string ("<PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/>")));
        EXPECT_NEAR (value (c.id), c.expected, 1e-4f) << c.id << " = " << c.text;
        EXPECT_TRUE (std::isfinite (value (c.id)));
    }
}

TEST_F (StateTest, EveryParameterIsSavedWithItsValue)
{
    set (ParamIDs::crossover, 50.0f);
    // Two kinds of damaged entry, a value that is no number and a missing value. Both parameters
    // end at 0.0 and are saved with a proper value.
    load (wrap (stateXml ("", "<PARAM id=\"inputGain\" value=\"abc\"/><PARAM id=\"bypass\"/>")));
    EXPECT_EQ (value (ParamIDs::crossover), 0.0f); // missing from the chunk: back to its default

    // Entries found in the chunk keep their places, inputGain before bypass; the four that were
    // missing follow in alphabetical order.
    const auto expected = stateXml ("stateVersion=\"1\" pluginVersion=\"1.0.0\"",
                                    "<PARAM id=\"inputGain\" value=\"0.0\"/><PARAM id=\"bypass\" value=\"0.0\"/>"
                                    "<PARAM id=\"crossover\" value=\"0.0\"/><PARAM id=\"outputGain\" value=\"0.0\"/>"
                                    "<PARAM id=\"oversampling\" value=\"0.0\"/><PARAM id=\"preset\" value=\"0.0\"/>");
    EXPECT_EQ (xmlTextOf (save()), expected);
}

TEST_F (StateTest, RootTagInAnyCaseIsSavedAsParameters)
{
    // The lower-case root is accepted on loading, but the save writes the usual spelling.
    load (wrap (declaration + "<parameters stateVersion=\"1\">" + knownParams ("2.0") + "</parameters>"));
    EXPECT_FLOAT_EQ (value (ParamIDs::inputGain), 2.0f);
    EXPECT_EQ (xmlTextOf (save()), stateXml ("stateVersion=\"1\" pluginVersion=\"1.0.0\"", knownParams ("2.0")));
}

TEST_F (StateTest, EditorWidthTravelsAsTheFirstRootAttribute)
{
    struct Case
    {
        const char* attribute;
        std::optional<int> expectedWidth;
    };

    // The width is not limited on loading: 0, -5 and 2000 come back as they are. Fractions are cut
    // off, 812.7 to 812, and text without a number reads as 0. NaN, infinity and a missing
    // attribute leave no width at all.
    const Case cases[] = {
        { "uiEditorWidth=\"900\"", 900 }, { "uiEditorWidth=\"300\"", 300 }, { "uiEditorWidth=\"2000\"", 2000 },
        { "uiEditorWidth=\"812.7\"", 812 }, { "uiEditorWidth=\"0\"", 0 }, { "uiEditorWidth=\"-5\"", -5 },
        { "uiEditorWidth=\"abc\"", 0 }, { "uiEditorWidth=\"\"", 0 }, { "uiEditorWidth=\"nan\"", {} },
        { "uiEditorWidth=\"inf\"", {} }, { "", {} },
    };

    for (const auto& c : cases)
    {
        // A width set beforehand shows that a chunk without a usable one clears it rather than
        // leaving 640 in place.
        processor.setEditorWidth (640);
        // The foreign attribute foo comes before the width here, so the expected text below also
        // proves that the save moves the width to the front and keeps foo.
        load (wrap (stateXml (std::string ("foo=\"bar\" ") + c.attribute + " stateVersion=\"1\"", knownParams())));
        EXPECT_EQ (processor.getEditorWidth(), c.expectedWidth) << c.attribute;

        const auto root = c.expectedWidth ? "uiEditorWidth=\"" + std::to_string (*c.expectedWidth) + "\" foo=\"bar\""
                                          : std::string ("foo=\"bar\"");
        EXPECT_EQ (xmlTextOf (save()), stateXml (root + " stateVersion=\"1\" pluginVersion=\"1.0.0\"", knownParams()));
    }
}

TEST_F (StateTest, BadChunksChangeNothing)
{
    // A state worth keeping: changed values, a carried later state and an editor width.
    load (wrap (stateXml ("uiEditorWidth=\"700\" stateVersion=\"5\"", knownParams ("-3.0") + unknownParams)));
    const auto before = save();

    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random (1234);
    Bytes noise (4096);
    for (auto& b : noise)
        b = (char) random();

    Bytes wrongMagic = before;
    wrongMagic[3] = '?';

    // Carries an input gain of 7.0 against the -3.0 already loaded, so a chunk accepted by mistake
    // shows in the next save.
    const auto fresh = stateXml ("stateVersion=\"1\"", knownParams ("7.0"));
    std::string deep;
    // Opening tags only. A parser that recursed without a limit could use up the stack here.
    for (int i = 0; i < 100000; ++i)
        deep += "<Parameters>";

    std::string justTooDeep = declaration + "<Parameters stateVersion=\"1\">" + knownParams ("7.0");
    // The root is level 1 and this loop opens levels 2 to maxStateNestingDepth, so the empty PARAM
    // added after it lies exactly one level beyond the limit.
    for (int i = 1; i < maxStateNestingDepth; ++i)
        justTooDeep += "<PARAM>";
    justTooDeep += "<PARAM/>";
    for (int i = 0; i < maxStateNestingDepth; ++i)
        justTooDeep += "</PARAM>";

    // Later-version states whose unknown entries would be kept and written back.
    const auto laterState = [] (const std::string& extraParam) {
        return wrap (stateXml ("stateVersion=\"2\"", knownParams ("7.0") + extraParam));
    };

    // Found by the state fuzzer: a stateVersion 3 state with an element named "P", C0 AD (an
    // overlong "-"), "AM".
    juce::MemoryOutputStream fuzzFinding;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (fuzzFinding,
        "VkMyIb0BAAA8P3htbCB2ZWJzaW9uPSIxLjAiIGVuY29kaWxnPSJVVEYtOCI/PiA8UGFyYW1ldGVycyB1aUVkaXRvcldpZHRoPSI5MDAiIHdyaXRl"
        "clN0YXRlVmVyc2lvLj0iMSIgc3RhdGVWZXJzaW9uPSIzIiBwbHVnaW5WZXJzaW9uPSIxLjAuMCI+PFBBUkFNIGlkPSJieXBhc3MiIHZhbHVlPSIw"
        "LjAiLz48UMCtQU0gaWQ9ImNyb3Nzb3ZlciIgdmFsdWU9IjAuMCIvPk0+PFBBUkFNIGlkPSJ6ZXRhIiB2YWx1ZT0iMSIvPjwvUGFyYW1ldGVycz4A"));
    // Makes sure the whole constant was decoded; a shortened one could be refused for the wrong
    // reason and the case would prove nothing.
    ASSERT_EQ (fuzzFinding.getDataSize(), 252u);
    const auto* findingBytes = static_cast<const char*> (fuzzFinding.getData());

    struct Case
    {
        const char* name;
        Bytes chunk;
    };

    // The first cases damage the wrapper, the later ones the XML inside it. "Length beyond the
    // data" must fail because its XML is cut in half, since a length that is merely too long is
    // accepted elsewhere. C1 81 is an overlong "A", and ED A0 80 encodes the surrogate D800;
    // neither is valid UTF-8. The split literal after \xad stops the compiler from reading the
    // following A as another hex digit.
    const Case cases[] = {
        { "empty", {} },
        { "random bytes", noise },
        { "header only", wrap ("", 0, false) },
        { "eight bytes", Bytes (before.begin(), before.begin() + 8) },
        { "wrong magic", wrongMagic },
        { "length 0", wrap (fresh, 0) },
        { "length with the high bit set", wrap (fresh, 0x80000000u + (juce::uint32) fresh.size()) },
        { "length beyond the data", wrap (fresh.substr (0, fresh.size() / 2), (juce::uint32) fresh.size()) },
        { "not XML", wrap ("just some words") },
        { "truncated XML", wrap (fresh.substr (0, fresh.size() - 20)) },
        { "another root tag", wrap (declaration + "<Preset stateVersion=\"1\">" + knownParams ("7.0") + "</Preset>") },
        { "100,000-deep nesting", wrap (deep) },

        { "one level too deep", wrap (justTooDeep) },
        { "no terminating zero, cut in a character", wrap (fresh.substr (0, 60) + "\xe0", 61, false) },
        { "entities from a DOCTYPE", wrap ("<!DOCTYPE p [<!ENTITY a \"&a;\">]><Parameters>&a;</Parameters>") },
        { "instruction before text", wrap ("<Parameters><?x?>text</Parameters>") },
        { "unquoted attribute", wrap ("<Parameters stateVersion=1>" + knownParams ("7.0") + "</Parameters>") },
        { "overlong form in an element name", laterState ("<P\xc0\xad" "AM id=\"zeta\" value=\"1\"/>") },
        { "overlong form in an attribute value", laterState ("<PARAM id=\"zeta\" value=\"\xc1\x81\"/>") },
        { "surrogate in an id", laterState ("<PARAM id=\"z\xed\xa0\x80\" value=\"1\"/>") },
        { "the state fuzzer's overlong element name", Bytes (findingBytes, findingBytes + fuzzFinding.getDataSize()) },
    };

    // The processor is not reset between cases, so a chunk that changes something also makes the
    // cases after it fail; look at the first failure.
    for (const auto& c : cases)
    {
        // Heap copies of the exact size, so AddressSanitizer sees any read past the end.
        std::unique_ptr<char[]> exact (new char[c.chunk.size() + 1]);
        std::copy (c.chunk.begin(), c.chunk.end(), exact.get());
        // The empty case passes a null pointer with size 0.
        processor.setStateInformation (c.chunk.empty() ? nullptr : exact.get(), (int) c.chunk.size());
        const auto saved = save();
        EXPECT_EQ (saved, before) << c.name;

        // What was saved reads back to the same bytes.
        PluginProcessor reloaded;
        reloaded.setStateInformation (saved.data(), (int) saved.size());
        juce::MemoryBlock savedAgain;
        reloaded.getStateInformation (savedAgain);
        EXPECT_EQ (toBytes (savedAgain), saved) << c.name;
    }
}

TEST_F (StateTest, CompleteXmlLoadsWithoutTerminatorOrWithALongLengthField)
{
    const auto text = stateXml ("stateVersion=\"1\"", knownParams ("5.0"));

    // Both chunks lack the final zero, and the second also claims 100 bytes more than it has. The
    // XML is complete in both, which is what decides.
    for (const auto& chunk : { wrap (text, (juce::uint32) text.size(), false),
                               wrap (text, (juce::uint32) text.size() + 100, false) })
    {
        // Back to 0 before each chunk, so the second cannot pass on the value the first one
        // loaded.
        set (ParamIDs::inputGain, 0.0f);
        load (chunk);
        EXPECT_FLOAT_EQ (value (ParamIDs::inputGain), 5.0f);
    }
}

TEST (StateChunkXml, ParsesPlainXmlAsJuceDoesAndRefusesWhatIsUnsafe)
{
    // Gives every attribute its own name, a0, a1 and so on, so that only their number can cause a
    // refusal and not a duplicate.
    const auto withAttributes = [] (int count) {
        std::string text = "<a";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"1\"";
        return text + "/>";
    };

    // Starts with one open tag and adds a pair around it on each pass. The text therefore ends one
    // closing tag short, and the accepted case supplies it to reach exactly maxStateNestingDepth
    // levels.
    std::string nested64 = "<a>";
    for (int i = 1; i < maxStateNestingDepth; ++i)
        nested64 = "<a>" + nested64 + "</a>";

    struct Case
    {
        std::string text;
        bool accepted;
    };

    // JUCE property trees read "base64:b" as binary data for a property b, written as a size, a
    // dot and the data. It therefore clashes with a plain b, and negative or huge sizes are
    // refused. Without a dot it is ordinary text, so that case passes. The number 1114112 is
    // 0x110000, one past the last Unicode code point.
    const Case cases[] = {
        { declaration + "<Parameters a=\"1\"><PARAM id=\"x\"/></Parameters>", true },
        { "<!-- c --><?pi x?>\n<P a = 'x&amp;y&lt;&#10;&#x41;&foo;' b=\"\"><!-- in --><Q/> text <![CDATA[<]]></P> trailing <<", true },
        { "<P>\r\n<Q x=\"\xc3\xa9\"/></P>", true },
        { nested64 + "</a>", true },
        { "<a>" + nested64 + "</a>", false },
        { withAttributes (maxStateAttributesPerElement), true },
        { withAttributes (maxStateAttributesPerElement + 1), false },
        { "<!DOCTYPE a><a/>", false },
        { "<a><?pi?>text</a>", false },
        { "<a b=\"\xdc", false },
        { "<a b=\"\xff\"/>", false },
        { "<a b=\"1\" b=\"2\"/>", false },
        { "<a b=\"1\" base64:b=\"1.AA\"/>", false },
        { "<a base64:b=\"3.AAAA\"><c d=\"1\" base64:d=\"no dot\"/></a>", true },
        { "<a><c base64:b=\"-6.0\"/></a>", false },
        { "<a base64:b=\"2000000000.AAAA\"/>", false },
        { "<a base64:b=\"-2147483648.AAAA\"/>", false },
        { "<a b=c/>", false },
        { "<a b/>", false },
        { "<a b=\"&x\"/>", false },
        { "<a b=\"&#1114112;\"/>", false },
        { "<a>&#;</a>", false },
        { "<a><!-- open</a>", false },
        { "<a></a", false },
        { "< a/>", false },
        { "<a><!x/></a>", false },
        { "<a><b>", false },
        { "", false },
        { "text", false },
    };

    for (const auto& c : cases)
    {
        const auto chunk = wrap (c.text);
        const auto ours = parseStateChunkXml (chunk.data(), (int) chunk.size());
        EXPECT_EQ (ours != nullptr, c.accepted) << c.text;

        if (ours != nullptr)
        {
            // JUCE's own parser serves as the reference for accepted text. The false passed to
            // isEquivalentTo makes the order of attributes count too.
            const auto juces = juce::parseXML (juce::String::fromUTF8 (c.text.data(), (int) c.text.size()));
            ASSERT_NE (juces, nullptr) << c.text;
            EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << c.text;
        }
    }
}

TEST (StateChunkXml, StateVersionSaturatesIntoInt)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto minInt = std::numeric_limits<int>::min();
    // Leading spaces and a sign are allowed, reading stops at the first character that is no
    // digit, and text without digits gives 0. 2147483648 is one too large and stays at the
    // maximum, where a plain conversion could wrap to a negative version.
    const std::pair<const char*, int> cases[] = {
        { "3", 3 },           { " 3", 3 },         { "-4", -4 },           { "+5", 5 },
        { "12abc", 12 },      { "abc", 0 },        { "", 0 },              { "2147483647", maxInt },
        { "2147483648", maxInt }, { "99999999999", maxInt }, { "-2147483648", minInt }, { "-99999999999999999999", minInt },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (readSaturatedInt (text), expected) << text;
}

TEST_F (StateTest, SaveAndRestoreMayRunOnDifferentThreads)
{
    const auto later = wrap (stateXml ("uiEditorWidth=\"900\" stateVersion=\"3\"", knownParams ("-1.0") + unknownParams));
    const auto plain = wrap (stateXml ("stateVersion=\"1\"", knownParams ("1.0")));
    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };

    // Restores go on until enough saves ran beside them, however the threads are scheduled.
    std::thread restorer ([&] {
        // Runs while either target is unmet, so it ends after at least 150 pairs and at least 50
        // saves. The saving loop goes on until done is set, so neither side can wait for the other
        // for ever.
        for (int pair = 0; pair < 150 || saves.load() < 50; ++pair)
        {
            load (later);
            // The plain state comes last in each pair, which fixes the state the final check
            // expects.
            load (plain);
        }
        done = true;
    });

    int unreadable = 0;
    while (! done)
    {
        const auto chunk = save();
        // Failures are counted and checked after the join; leaving the test early would destroy a
        // thread that is still joinable and end the program.
        unreadable += parseStateChunkXml (chunk.data(), (int) chunk.size()) == nullptr ? 1 : 0;
        ++saves;
    }

    // After the join no restore is running, so the last save must show the plain state with
    // nothing left of the later one.
    restorer.join();
    EXPECT_EQ (unreadable, 0);
    EXPECT_EQ (xmlTextOf (save()), stateXml ("stateVersion=\"1\" pluginVersion=\"1.0.0\"", knownParams ("1.0")));
}
