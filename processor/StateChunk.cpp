#include "processor/StateChunk.h"

#include "feedback/WellFormedUtf8.h"
#include "processor/Parameters.h"

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
const juce::Identifier parametersType { "Parameters" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier futureParamsType { "FUTURE_PARAMS" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier editorWidthProperty { "uiEditorWidth" };

constexpr juce::uint32 xmlChunkMagic = 0x21324356; // "VC2!"

// Walks XML text the way juce::XmlDocument reads it and accepts only plain XML that is safe for
// that parser: it recurses once per open element, expands entities from a DOCTYPE without limit,
// and loops forever on a processing instruction followed by text inside an element. Anything
// else a chunk of ours never holds (DOCTYPE, instructions after the prolog, unquoted or dangling
// attributes, malformed entities) is refused rather than interpreted, and so is nesting or an
// attribute count beyond the limits.
class XmlSafetyCheck
{
public:
    XmlSafetyCheck (juce::String::CharPointerType text, int maxDepth, int maxAttributes)
        : p (text), depthLimit (maxDepth), attributeLimit (maxAttributes)
    {
    }

    bool isSafe()
    {
        if (! skipSpaceAndComments (true) || *p != '<')
            return false;

        for (int depth = 0;;)
        {
            bool opened = false;

            if (depth == depthLimit || ! readStartTag (opened))
                return false;

            if (opened)
                ++depth;
            else if (depth == 0)
                return true;

            for (;;)
            {
                if (! skipSpaceAndComments (false))
                    return false;

                if (*p != '<')
                {
                    if (! readText())
                        return false;
                    continue;
                }

                if (p[1] == '/')
                {
                    if (! skipPast (">"))
                        return false;

                    if (--depth == 0)
                        return true; // JUCE stops reading after the root element
                    continue;
                }

                if (p[1] == '!')
                {
                    if (! startsWith ("<![CDATA[") || ! skipPast ("]]>"))
                        return false;
                    continue;
                }

                break; // a child element
            }
        }
    }

private:
    juce::String::CharPointerType p;
    const int depthLimit, attributeLimit;
    std::vector<std::string_view> attributeNames;

    bool startsWith (const char* ascii) const
    {
        return juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII (ascii), (int) std::strlen (ascii)) == 0;
    }

    bool skipPast (const char* terminator)
    {
        const auto index = p.indexOf (juce::CharPointer_ASCII (terminator));

        if (index < 0)
            return false;

        p += index + (int) std::strlen (terminator);
        return true;
    }

    bool atComment() const { return *p == '<' && p[1] == '!' && p[2] == '-' && p[3] == '-'; }

    bool skipComment()
    {
        p += 4;
        return skipPast ("-->");
    }

    // False at the end of the text, which is never a place where a document may end here.
    bool skipSpaceAndComments (bool inProlog)
    {
        for (;;)
        {
            p.incrementToEndOfWhitespace();

            if (p.isEmpty())
                return false;

            if (atComment())
            {
                if (! skipComment())
                    return false;
                continue;
            }

            if (*p == '<' && p[1] == '?')
            {
                if (! inProlog || ! skipPast ("?>"))
                    return false;
                continue;
            }

            return true;
        }
    }

    static bool isNameChar (juce::juce_wchar c)
    {
        // The characters juce::XmlDocument takes for tag and attribute names.
        if (c < 160)
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '-' || c == ':' || c == '.';

        return juce::CharacterFunctions::isLetterOrDigit (c);
    }

    bool readName()
    {
        if (! isNameChar (*p))
            return false;

        while (isNameChar (*p))
            ++p;

        return true;
    }

    // JUCE reads the first of two equal names and writes the last, so a value would change on
    // every save.
    bool readAttributeName()
    {
        const auto* start = p.getAddress();

        if (! readName())
            return false;

        const std::string_view name (start, (size_t) (p.getAddress() - start));

        if (std::find (attributeNames.begin(), attributeNames.end(), name) != attributeNames.end())
            return false;

        attributeNames.push_back (name);
        return true;
    }

    bool readStartTag (bool& opened)
    {
        ++p; // '<'

        if (! readName())
            return false;

        attributeNames.clear();

        for (;;)
        {
            if ((int) attributeNames.size() > attributeLimit || ! skipSpaceAndComments (false))
                return false;

            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                opened = false;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                opened = true;
                return true;
            }

            if (! readAttributeName() || ! skipSpaceAndComments (false) || *p != '=')
                return false;

            ++p;

            if (! skipSpaceAndComments (false) || ! readQuoted())
                return false;
        }
    }

    bool readQuoted()
    {
        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        for (++p;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == quote)
            {
                ++p;
                return true;
            }

            if (! readCharacter())
                return false;
        }
    }

    // Character data up to the next '<'; comments inside it are skipped as JUCE does.
    bool readText()
    {
        for (;;)
        {
            const auto c = *p;

            if (c == 0)
                return false;

            if (c == '<')
            {
                if (! atComment())
                    return true;

                if (! skipComment())
                    return false;
                continue;
            }

            if (! readCharacter())
                return false;
        }
    }

    // One character of text or of an attribute value; an entity counts as one.
    bool readCharacter()
    {
        if (*p == '&')
            return readEntity();

        ++p;
        return true;
    }

    bool readDigits (int radix, int maxDigits, juce::int64& value)
    {
        int count = 0;

        for (;; ++p)
        {
            const auto digit = radix == 16 ? juce::CharacterFunctions::getHexDigitValue (*p)
                                           : (*p >= '0' && *p <= '9' ? (int) (*p - '0') : -1);
            if (digit < 0)
                return count > 0;

            if (++count > maxDigits)
                return false;

            value = value * radix + digit;
        }
    }

    // "&name;", "&#digits;" or "&#xhex;" naming a Unicode character.
    bool readEntity()
    {
        ++p; // '&'

        if (*p == '#')
        {
            ++p;
            juce::int64 code = 0;
            const bool hex = *p == 'x' || *p == 'X';

            if (hex)
                ++p;

            if (! readDigits (hex ? 16 : 10, hex ? 8 : 12, code) || code > 0x10ffff)
                return false;
        }
        else if (! readName())
        {
            return false;
        }

        if (*p != ';')
            return false;

        ++p;
        return true;
    }
};

// A value tree reads a "base64:x" attribute whose value holds a '.' as binary property "x" of the
// size written before the '.'. A few bytes of text could ask for gigabytes (or, negative, for more
// than any machine has), and JUCE reads that size with an int parse that overflows, so it is
// checked here with one that does not. Beside a plain "x" it would be a repeated property.
bool binaryAttributesAreSound (const juce::XmlElement& element)
{
    const juce::String binaryPrefix ("base64:");

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto name = element.getAttributeName (i);
        const auto& text = element.getAttributeValue (i);
        const auto dot = text.indexOfChar ('.');

        if (! name.startsWith (binaryPrefix) || dot < 0)
            continue;

        const auto encodedLength = (juce::int64) text.length() - dot - 1;
        const auto declaredBytes = readSaturatedInt (text.substring (0, dot));

        if (declaredBytes < 0 || declaredBytes > encodedLength * 6 / 8 + 1
            || encodedLength > std::numeric_limits<int>::max() / 6
            || element.hasAttribute (name.substring (binaryPrefix.length())))
            return false;
    }

    for (const auto* child : element.getChildIterator())
        if (! binaryAttributesAreSound (*child))
            return false;

    return true;
}

std::optional<int> readEditorWidth (const juce::XmlElement& root)
{
    if (! root.hasAttribute (editorWidthProperty))
        return {};

    // Read as JUCE reads a number: text that is not one reads as 0. "nan" and "inf" hold no width.
    const auto width = root.getStringAttribute (editorWidthProperty).getDoubleValue();

    if (! std::isfinite (width))
        return {};

    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max(), width);
}

// JUCE would hand a "nan" or "inf" straight to the parameter; the default is the sane reading.
void dropNonFiniteValue (juce::ValueTree& child)
{
    if (child.hasProperty (valueProperty) && ! std::isfinite ((double) child[valueProperty]))
        child.removeProperty (valueProperty, nullptr);
}

bool namesParameter (const juce::ValueTree& child, const juce::AudioProcessorValueTreeState& parameters)
{
    return parameters.getParameter (child[idProperty].toString()) != nullptr;
}

// Every parameter is written with the value it has now, also where the restored tree lacked one.
void writeLiveValues (juce::ValueTree& state, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
        if (auto* value = parameters.getRawParameterValue (child[idProperty].toString()))
            child.setProperty (valueProperty, value->load(), nullptr);
}

void putAttributeFirst (juce::XmlElement& xml, const juce::Identifier& name, const juce::String& value)
{
    juce::StringArray names, values;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
    {
        names.add (xml.getAttributeName (i));
        values.add (xml.getAttributeValue (i));
    }

    xml.removeAllAttributes();
    xml.setAttribute (name, value);

    for (int i = 0; i < names.size(); ++i)
        xml.setAttribute (names[i], values[i]);
}
} // namespace

int readSaturatedInt (const juce::String& text)
{
    constexpr auto maxMagnitude = (juce::int64) std::numeric_limits<int>::max() + 1;
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative || *p == '+')
        ++p;

    juce::int64 magnitude = 0;

    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (maxMagnitude, magnitude * 10 + (*p - '0'));

    return (int) (negative ? -magnitude : std::min (magnitude, maxMagnitude - 1));
}

std::unique_ptr<juce::XmlElement> parseStateChunkXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != xmlChunkMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    // JUCE keeps the bytes as they are and steps through them by what each lead byte promises, so
    // a character cut short would carry its reads past the end of the text. It also writes a name
    // back sized by its decoded characters, so an overlong form would lose a byte at every save.
    const auto length = std::min (declaredLength, sizeInBytes - 8);
    const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));

    if (! isWellFormedUtf8 (text, (size_t) length))
        return {};

    const auto xmlText = juce::String::fromUTF8 (text, length);

    if (! XmlSafetyCheck (xmlText.getCharPointer(), maxStateNestingDepth, maxStateAttributesPerElement).isSafe())
        return {};

    auto xml = juce::parseXML (xmlText);

    if (xml == nullptr || ! binaryAttributesAreSound (*xml))
        return {};

    return xml;
}

void writeStateChunk (juce::ValueTree state, const StateExtras& extras,
                      const juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
{
    writeLiveValues (state, parameters);
    const bool carriesLaterState = extras.storedStateVersion >= 2;

    if (carriesLaterState)
        for (const auto& param : extras.futureParams)
            state.appendChild (param.createCopy(), nullptr);

    auto xml = state.createXml();

    if (carriesLaterState)
        xml->setAttribute (StateStatics::writerStateVersion, "1");

    xml->setAttribute (StateStatics::stateVersion, carriesLaterState ? extras.storedStateVersion : 1);
    xml->setAttribute (StateStatics::pluginVersion, versionString);

    if (extras.editorWidth)
        putAttributeFirst (*xml, editorWidthProperty, juce::String (*extras.editorWidth));

    juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

std::optional<RestoredState> readStateChunk (const void* data, int sizeInBytes,
                                             const juce::AudioProcessorValueTreeState& parameters)
{
    auto xml = parseStateChunkXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parametersType.toString()))
        return {};

    const auto version = readSaturatedInt (xml->getStringAttribute (StateStatics::stateVersion));

    RestoredState restored;
    restored.extras.editorWidth = readEditorWidth (*xml);
    restored.extras.storedStateVersion = version > 1 ? version : 0;
    restored.extras.futureParams = juce::ValueTree (futureParamsType);

    // Children are sorted into new trees rather than removed in place, which would cost
    // quadratic time on a chunk with very many of them.
    std::vector<juce::ValueTree> children;

    for (const auto* child : xml->getChildIterator())
        if (! child->isTextElement())
            children.push_back (juce::ValueTree::fromXml (*child));

    xml->deleteAllChildElements();
    xml->setTagName (parametersType.toString());
    restored.parameters = juce::ValueTree::fromXml (*xml);

    for (const auto& id : { StateStatics::stateVersion, StateStatics::pluginVersion,
                            StateStatics::writerStateVersion, editorWidthProperty })
        restored.parameters.removeProperty (id, nullptr);

    for (auto& child : children)
    {
        if (child.hasType (paramType) && ! namesParameter (child, parameters))
        {
            if (version > 1)
                restored.extras.futureParams.appendChild (child, nullptr);
            continue;
        }

        if (namesParameter (child, parameters))
            dropNonFiniteValue (child);

        restored.parameters.appendChild (child, nullptr);
    }

    return restored;
}
