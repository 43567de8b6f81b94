/*
 * Lays out a juce::var tree as indented plain text. reportToText starts appendValue without
 * indent; appendValue and appendObject then call each other, two spaces deeper for each level. The
 * shape of a value picks its form: plain values and lists of them share a line with their key,
 * arrays of flat records become aligned tables, and other arrays become numbered entries. All of
 * them append to the same string, so the text comes out in the order of the tree.
 */
#include "ReportText.h"

namespace
{
    // Makes "latencySamples" into "latency samples". Each capital after the first character starts
    // a new word, so "PlugIn" becomes "Plug in" and a run of capitals is split into single
    // letters.
    juce::String words (const juce::String& camelCase)
    {
        juce::String result;
        for (auto c : camelCase)
        {
            if (juce::CharacterFunctions::isUpperCase (c) && result.isNotEmpty())
                result << ' ' << juce::CharacterFunctions::toLowerCase (c);
            else
                result << c;
        }
        return result;
    }

    // A void value counts as scalar, so a property without a value stays on its key's line.
    bool isScalar (const juce::var& v) { return ! v.isObject() && ! v.isArray(); }

    juce::String scalarText (const juce::var& v)
    {
        if (v.isBool())
            return (bool) v ? "yes" : "no";
        // Keeps a visible mark where there is no value, in tables as well as after keys.
        if (v.isVoid() || v.isUndefined())
            return "-";
        return v.toString();
    }

    // True if no property holds an object or array, so that each one fits in a table cell.
    bool isFlatRecord (const juce::var& v)
    {
        if (auto* o = v.getDynamicObject())
        {
            for (const auto& property : o->getProperties())
                if (! isScalar (property.value))
                    return false;
            return true;
        }
        return false;
    }

    // An empty array is refused because appendTable takes its columns from the first row.
    bool isTable (const juce::Array<juce::var>& items)
    {
        return ! items.isEmpty() && std::all_of (items.begin(), items.end(), isFlatRecord);
    }

    // Also true for an empty array, which appendObject then prints as "none".
    bool isScalarList (const juce::Array<juce::var>& items)
    {
        return std::all_of (items.begin(), items.end(), isScalar);
    }

    void appendTable (juce::String& out, const juce::Array<juce::var>& rows, const juce::String& indent)
    {
        // The first row alone decides the columns and their order. A property that a later row
        // lacks shows as "-"; one that the first row lacks is not shown.
        juce::StringArray columns;
        for (const auto& property : rows.getFirst().getDynamicObject()->getProperties())
            columns.add (property.name.toString());

        std::vector<juce::StringArray> cells (1);
        for (const auto& column : columns)
            cells[0].add (words (column));
        for (const auto& row : rows)
        {
            cells.emplace_back();
            for (const auto& column : columns)
                cells.back().add (scalarText (row.getProperty (juce::Identifier (column), {})));
        }

        // Widths need all the cells, heading included, so the text is collected first and written
        // in a second pass.
        std::vector<int> widths ((size_t) columns.size(), 0);
        for (const auto& line : cells)
            for (int i = 0; i < line.size(); ++i)
                widths[(size_t) i] = juce::jmax (widths[(size_t) i], line[i].length());

        for (const auto& line : cells)
        {
            juce::String text = indent;
            // Two spaces separate the columns; the padding after the last one is trimmed off again
            // below.
            for (int i = 0; i < line.size(); ++i)
                text << line[i].paddedRight (' ', widths[(size_t) i] + 2);
            out << text.trimEnd() << "\n";
        }
    }

    // Declared ahead because appendObject and appendValue call each other.
    void appendValue (juce::String& out, const juce::var& value, const juce::String& indent);

    void appendObject (juce::String& out, juce::DynamicObject& object, const juce::String& indent)
    {
        int keyWidth = 0;
        // The extra 1 is for the colon, and the padding below adds a space: if "block size" is the
        // longest key, that is 10 + 1 + 1, so values start 12 characters after the indent.
        for (const auto& property : object.getProperties())
            keyWidth = juce::jmax (keyWidth, words (property.name.toString()).length() + 1);

        for (const auto& property : object.getProperties())
        {
            const auto key = (words (property.name.toString()) + ":");
            const auto& value = property.value;

            if (isScalar (value))
                out << indent << key.paddedRight (' ', keyWidth + 1) << scalarText (value) << "\n";
            else if (value.isArray() && isScalarList (*value.getArray()))
            {
                juce::StringArray items;
                for (const auto& item : *value.getArray())
                    items.add (scalarText (item));
                out << indent << key.paddedRight (' ', keyWidth + 1)
                    << (items.isEmpty() ? juce::String ("none") : items.joinIntoString (", ")) << "\n";
            }
            else
            {
                out << indent << key << "\n";
                appendValue (out, value, indent + "  ");
            }
        }
    }

    void appendValue (juce::String& out, const juce::var& value, const juce::String& indent)
    {
        if (auto* object = value.getDynamicObject())
            appendObject (out, *object, indent);
        else if (auto* items = value.getArray())
        {
            // An empty array that arrives here prints nothing, as it is no table and the loop has
            // no items. Numbering starts at 1.
            if (isTable (*items))
                appendTable (out, *items, indent);
            else
                for (int i = 0; i < items->size(); ++i)
                {
                    out << indent << "#" << (i + 1) << "\n";
                    appendValue (out, items->getReference (i), indent + "  ");
                }
        }
        else
            out << indent << scalarText (value) << "\n";
    }
}

juce::String reportToText (const juce::var& report)
{
    juce::String out;
    appendValue (out, report, {});
    return out;
}
