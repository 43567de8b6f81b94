/*
 * Builds the JSON text in memory: the object writer walks the properties in the set's own order
 * and sends names and string values through one escaper, so both follow the same quoting rules.
 */
#include "feedback/JsonWriter.h"

namespace
{
void appendEscaped (juce::String& out, juce::juce_wchar c)
{
    switch (c)
    {
        case '"':  out << "\\\""; return;
        case '\\': out << "\\\\"; return;
        case '\b': out << "\\b"; return;
        case '\t': out << "\\t"; return;
        case '\n': out << "\\n"; return;
        case '\f': out << "\\f"; return;
        case '\r': out << "\\r"; return;
        default: break;
    }

    if (c < 0x20)
        out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
    else
        out << juce::String::charToString (c);
}

juce::String toJsonString (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8() + 2);
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        appendEscaped (out, p.getAndAdvance());

    out << '"';
    return out;
}

juce::String toJsonValue (const juce::var& value)
{
    if (value.isBool())
        return (bool) value ? "true" : "false";

    // Doubles fail this test and fall through to the string form, so 1.5 is written in quotes.
    if (value.isInt() || value.isInt64())
        return juce::String ((juce::int64) value);

    return toJsonString (value.toString());
}
} // namespace

// An empty set skips the loop and gives the two braces with one CR LF between them.
juce::String toJsonText (const juce::NamedValueSet& properties)
{
    juce::String out ("{");

    for (int i = 0; i < properties.size(); ++i)
    {
        out << "\r\n  " << toJsonString (properties.getName (i).toString()) << ": "
            << toJsonValue (*properties.getVarPointerAt (i));

        if (i + 1 < properties.size())
            out << ',';
    }

    out << "\r\n}";
    return out;
}
