/*
 * Gives the outbox tests a temporary feedback folder to fill with files, and helpers to compare
 * what is left there with what the loopback server received. Records are written and read back as
 * raw bytes, so comparisons cover line ends too.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FeedbackTestSupport.h"
#include "LoopbackHttpServer.h"
#include "feedback/FeedbackFiles.h"

using Server = LoopbackHttpServer;

inline std::string recordText (const juce::String& tag)
{
    return "{\r\n  \"id\": \"" + tag.toStdString() + "\"\r\n}";
}

inline std::string bodyOf (const Server::Request& request)
{
    return { static_cast<const char*> (request.body.getData()), request.body.getSize() };
}

inline std::vector<std::string> bodiesSeenBy (const Server& server)
{
    std::vector<std::string> bodies;

    for (const auto& r : server.getRequests())
        bodies.push_back (bodyOf (r));

    return bodies;
}

// A closed port: nothing answers, the connection is refused.
inline juce::String refusedUrl()
{
    // The server stops when it goes out of scope, after the address with its port has been built.
    Server gone;
    return gone.url();
}

// One test's feedback folder and the files of its outbox.
struct Outbox
{
    juce::File add (const juce::String& name, const std::string& content) const
    {
        const auto file = getOutboxFolder (temp.folder).getChildFile (name);
        writeBytes (file, content);
        return file;
    }

    juce::File addRecord (const juce::String& name) const { return add (name, recordText (name)); }

    juce::StringArray remaining() const
    {
        juce::StringArray names;
        const auto outbox = getOutboxFolder (temp.folder);

        // Searches subfolders and lists folders as well as files, so leftovers of a write show up
        // too. The sort makes the result independent of the order in which the disk lists them.
        for (const auto& f : outbox.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
            names.add (f.getRelativePathFrom (outbox));

        names.sort (false);
        return names;
    }

    const juce::File& folder() const { return temp.folder; }

    TempFolder temp;
};

inline juce::int64 millisecondsTaken (const std::function<void()>& action)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    action();
    // Fractions are cut off: 12.9 ms counts as 12.
    return (juce::int64) (juce::Time::getMillisecondCounterHiRes() - start);
}
