/*
 * A command-line tool that inspects or runs a VST3 plug-in without a host application. Arguments
 * are collected, parsed and checked against a table of commands before JUCE is started, and run()
 * then carries out the one command named. Reports go to standard output, while errors, warnings
 * and progress go to standard error, so a report can be piped on undisturbed. The exit status
 * separates success, failure and wrong usage.
 */
#include "CommandLine.h"
#include "DemoSignal.h"
#include "EditorProbe.h"
#include "ProcessAllocations.h"
#include "Renderer.h"
#include "ReportText.h"
#include "SignalStop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

#if JUCE_WINDOWS
 #include <io.h>
 #include <windows.h>
 #include <shellapi.h>
 // Gives the Windows function the POSIX name, so showProgress() needs no platform branch.
 #define isatty _isatty
#else
 #include <unistd.h>
#endif

namespace
{
    // Scripts can rely on these exit statuses: 2 means the command line was refused before any
    // work began, 1 that the work itself failed.
    constexpr int success = 0, failure = 1, usageError = 2;
    constexpr double defaultRate = 48000.0;
    constexpr int defaultBlock = 512;

    // One row of the command table. The argument count leaves out the command's own name, and
    // options holds the spellings that optionsGiven() produces; an option not listed here is
    // refused for that command.
    struct Command
    {
        const char* name;
        int arguments;
        juce::StringArray options;
    };

    const Command commands[] = {
        { "info", 1, { "--json", "--rate", "--block" } },
        { "identity", 1, { "--json" } },
        { "parameters", 1, { "--json" } },
        { "buses", 1, { "--json" } },
        { "latency", 1, { "--json", "--rate", "--block", "--param" } },
        { "render", 3, { "--json", "--rate", "--block", "--param" } },
        { "editor", 1, { "--json", "--width", "--png" } },
        { "allocations", 1, { "--json", "--rate", "--block", "--param" } },
        { "demo-signal", 1, { "--rate" } },
    };

    // Returns the status it is given, so a caller can report an error and leave in one statement.
    int fail (const juce::String& message, int status = failure)
    {
        std::cerr << "headless-host: " << message << std::endl;
        return status;
    }

    juce::File fileArgument (const juce::String& path)
    {
        // getChildFile() returns an absolute path as it is, so only relative paths are resolved
        // against the working directory.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    void print (const juce::var& report, bool json)
    {
        std::cout << (json ? juce::JSON::toString (report) + "\n" : reportToText (report)) << std::flush;
    }

    // Turns the parsed settings back into option names for checkCommand(). A new option has to be
    // added here as well as to the table, or it would be accepted silently by commands that do not
    // use it.
    juce::StringArray optionsGiven (const CommandLine& line)
    {
        juce::StringArray given;
        if (line.json) given.add ("--json");
        if (line.sampleRate) given.add ("--rate");
        if (line.blockSize) given.add ("--block");
        if (line.width) given.add ("--width");
        if (line.png != juce::File()) given.add ("--png");
        if (! line.parameters.empty()) given.add ("--param");
        return given;
    }

    // Returns an empty string for a valid line, otherwise the problem. The exact argument count
    // checked here is what lets run() index positional without checking again: "render" with two
    // paths stops here and never reaches positional[2].
    juce::String checkCommand (const CommandLine& line)
    {
        for (const auto& command : commands)
        {
            if (line.command != command.name)
                continue;
            if (line.positional.size() != command.arguments)
                return juce::String (command.name) + " takes " + juce::String (command.arguments) + " argument"
                     + (command.arguments == 1 ? "" : "s") + ", not " + juce::String (line.positional.size());
            for (const auto& option : optionsGiven (line))
                if (! command.options.contains (option))
                    return option + " does not apply to " + command.name;
            return {};
        }
        return "unknown command " + line.command.quoted();
    }

    std::unique_ptr<HostedPlugin> loadPlugin (const CommandLine& line, juce::String& error)
    {
        auto plugin = HostedPlugin::load (fileArgument (line.positional[0]), line.sampleRate.value_or (defaultRate),
                                          line.blockSize.value_or (defaultBlock), error);
        // A setting that cannot be applied discards the loaded plug-in, so callers get either a
        // fully configured one or null. For commands that do not take --param the list is empty,
        // because checkCommand() has refused it.
        if (plugin != nullptr && ! applyParameterSettings (*plugin, line.parameters, error))
            return nullptr;
        return plugin;
    }

    void warn (const juce::String& message)
    {
        std::cerr << "headless-host: warning: " << message << std::endl;
    }

    void showProgress (const juce::String& text, bool final)
    {
        // Descriptor 2 is standard error, asked once. On a terminal each text overwrites the last
        // through "\r", and the final one ends the line; in a log file or pipe each text gets its
        // own line.
        static const bool terminal = isatty (2) != 0;
        if (terminal)
            std::cerr << "\r" << text << (final ? "\n" : "") << std::flush;
        else
            std::cerr << text << std::endl;
    }

    int run (const CommandLine& line)
    {
        juce::String error;
        const auto rate = line.sampleRate.value_or (defaultRate);
        const auto block = line.blockSize.value_or (defaultBlock);

        // Handled first because it needs no plug-in: its only argument is the file to write.
        if (line.command == "demo-signal")
        {
            const auto output = fileArgument (line.positional[0]);
            if (! writeWavFile (output, makeDemoSignal (rate), rate, error))
                return fail (error);
            std::cout << "demo signal: " << output.getFullPathName() << std::endl;
            return success;
        }

        if (line.command == "identity" || line.command == "info")
        {
            const auto factory = readFactoryInfo (fileArgument (line.positional[0]), error);
            if (! factory)
                return fail (error);
            // The identity comes from the factory alone, so this command answers without creating
            // an instance of the plug-in.
            if (line.command == "identity")
            {
                print (describeIdentity (*factory), line.json);
                return success;
            }

            auto plugin = loadPlugin (line, error);
            if (plugin == nullptr)
                return fail (error);
            // DynamicObject is reference counted; the var built for print() takes it over and
            // deletes it.
            auto* report = new juce::DynamicObject();
            report->setProperty ("identity", describeIdentity (*factory));
            report->setProperty ("parameters", describeParameters (*plugin));
            report->setProperty ("buses", describeBuses (*plugin));
            report->setProperty ("latency", describeLatency (*plugin, rate, block));
            print (juce::var (report), line.json);
            return success;
        }

        if (line.command == "render")
        {
            // No plug-in is loaded here: renderFile() gets the paths and parameter settings
            // instead. The rate is passed as 0 when --rate is absent, not as the 48000 default, so
            // a missing rate stays distinguishable from a chosen one.
            RenderSettings settings { fileArgument (line.positional[0]), fileArgument (line.positional[1]),
                                      fileArgument (line.positional[2]), line.sampleRate.value_or (0.0), block,
                                      line.parameters };
            // Has to stay in scope for the whole render, since renderFile() polls
            // SignalStop::requested through its callbacks.
            const SignalStop stop;
            const auto summary = renderFile (settings, { showProgress, warn, SignalStop::requested }, error);
            if (! summary)
            {
                // The status from fail() is dropped on purpose: after a stop by signal the process
                // is to end by that signal, so that a calling shell sees an interruption and not
                // an ordinary failure.
                fail (error);
                return SignalStop::requested() ? SignalStop::endProcessBySignal() : failure;
            }
            print (describeRender (*summary, settings.output), line.json);
            return success;
        }

        auto plugin = loadPlugin (line, error);
        if (plugin == nullptr)
            return fail (error);

        if (line.command == "parameters")
            print (describeParameters (*plugin), line.json);
        else if (line.command == "buses")
            print (describeBuses (*plugin), line.json);
        else if (line.command == "latency")
            print (describeLatency (*plugin, rate, block), line.json);
        else if (line.command == "editor")
        {
            const auto report = probeEditor (*plugin, fileArgument (line.positional[0]), { line.width.value_or (0), line.png }, error);
            if (! report)
                return fail (error);
            print (*report, line.json);
        }
        else if (line.command == "allocations")
        {
            const auto report = measureProcessAllocations (*plugin, rate, block);
            // Printed before the checks, so the figures are there to read even when the command
            // ends in failure.
            print (report, line.json);
            // Counts of zero prove nothing if the counter misses the plug-in's allocations, so
            // this is tested before the phases are.
            if (! (bool) report["counterSeesPlugIn"])
                return fail ("the allocation counter cannot see the plug-in's allocations");
            // One allocation or one free in a single phase is enough to fail the command.
            for (const auto& phase : *report["phases"].getArray())
                if ((juce::int64) phase["allocations"] != 0 || (juce::int64) phase["frees"] != 0)
                    return fail ("the plug-in allocated or freed memory in its process calls");
        }
        return success;
    }

    // Windows hands main() its arguments in the ANSI code page, which cannot hold every path;
    // the wide command line can. Elsewhere they are UTF-8.
    juce::StringArray commandLineArguments ([[maybe_unused]] int argc, [[maybe_unused]] char* argv[])
    {
        juce::StringArray arguments;
       #if JUCE_WINDOWS
        int count = 0;
        if (auto** wide = CommandLineToArgvW (GetCommandLineW(), &count))
        {
            // Starts at 1 to leave out the program name, as the branch for other platforms does.
            for (int i = 1; i < count; ++i)
                arguments.add (juce::String (wide[i]));
            // The array and its strings are one block, freed by one call. The arguments have been
            // copied into juce::String by now.
            LocalFree (wide);
        }
       #else
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::CharPointer_UTF8 (argv[i]));
       #endif
        return arguments;
    }
}

int main (int argc, char* argv[])
{
    const auto arguments = commandLineArguments (argc, argv);

    if (arguments.isEmpty() || arguments[0] == "--help" || arguments[0] == "help")
    {
        std::cout << usageText;
        // The same text is printed in both cases, but calling without arguments counts as wrong
        // usage and returns 2, while asking for help returns 0.
        return arguments.isEmpty() ? usageError : success;
    }

    juce::String error;
    const auto line = parseCommandLine (arguments, error);
    if (! line)
        return fail (error + " (see headless-host --help)", usageError);
    if (const auto problem = checkCommand (*line); problem.isNotEmpty())
        return fail (problem + " (see headless-host --help)", usageError);

    // Sets up JUCE's message manager, which loading a plug-in and pumping messages depend on. It
    // has to outlive run(), whose plug-in is destroyed before this object is.
    const juce::ScopedJuceInitialiser_GUI juceLibrary;
    return run (*line);
}
