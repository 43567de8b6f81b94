/*
 * Turns the arguments into a CommandLine in one pass from left to right. The first argument
 * without a leading "--" is the command and later ones are positional, with options allowed
 * anywhere between them. The first fault ends the parse with a message in error and no result.
 * Whether the command exists or has enough arguments is not checked here.
 */
#include "CommandLine.h"

#include "NumberText.h"

// The ranges here are only text; parseCommandLine enforces them with numbers of its own, so the
// two must change together.
const char* const usageText = R"(usage: headless-host <command> [arguments] [options]

Loads a VST3 plug-in bundle the way a host does (through JUCE's VST3PluginFormat).

commands
  info <bundle>                      identity, parameters, buses and latency
  identity <bundle>                  factory and class information, class IDs, SDK version
  parameters <bundle>                ID, name, range, default, steps, automatable, host bypass
  buses <bundle>                     bus names and the layouts the plug-in accepts
  latency <bundle>                   the latency the plug-in reports once prepared
  render <bundle> <input> <output>   renders an audio file into a 32-bit float WAV file,
                                     lined up with the input (latency compensated)
  editor <bundle>                    editor size, resizability and accepted sizes; with an X
                                     display it also shows the editor in a window
  allocations <bundle>               heap allocations inside the plug-in's process calls
  demo-signal <output>               writes a short stereo demo groove as a WAV file

options
  --rate <hz>           sample rate (8000 to 768000; render: the input's own by default,
                        otherwise the input is resampled; other commands: 48000)
  --block <samples>     largest block size (1 to 65536, default 512)
  --param <name>=<value>  sets a parameter before processing, by its name ("Input Gain"),
                        its string ID ("inputGain") or VST3 ID, to a value as the plug-in
                        shows it ("6", "Mode 2", "On"); may be repeated
  --width <pixels>      editor: shows the editor at this square size
  --png <file>          editor: writes a screenshot (needs an X display, e.g. xvfb-run)
  --json                prints the report as JSON
)";

namespace
{
    // Accepts digits only, so "-1", "1e3" and "512 samples" give nothing instead of a partly read
    // number.
    std::optional<int> parseWhole (const juce::String& text, int low, int high)
    {
        const auto trimmed = text.trim();
        // Nine digits at most keep the value within an int before it is converted. Leading zeros
        // count too, so "0000000512" is refused.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
            return std::nullopt;
        const auto value = trimmed.getIntValue();
        return value >= low && value <= high ? std::optional<int> (value) : std::nullopt;
    }
}

std::optional<CommandLine> parseCommandLine (const juce::StringArray& arguments, juce::String& error)
{
    CommandLine result;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        if (! argument.startsWith ("--"))
        {
            if (result.command.isEmpty())
                result.command = argument;
            else
                result.positional.add (argument);
            continue;
        }

        if (argument == "--json")
        {
            result.json = true;
            continue;
        }

        // Unknown names are refused before a value is looked for, so a mistyped option at the end
        // of the line is reported as unknown and not as lacking a value.
        if (! juce::StringArray { "--rate", "--block", "--width", "--png", "--param" }.contains (argument))
        {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        if (i + 1 >= arguments.size())
        {
            error = argument + " needs a value";
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like and steps past it: "--png --json" names a
        // file "--json" and does not switch JSON on.
        const auto value = arguments[++i];

        if (argument == "--rate")
        {
            const auto rate = parseNumber (value);
            if (! rate || *rate < 8000.0 || *rate > 768000.0)
            {
                error = "--rate takes a sample rate from 8000 to 768000 Hz, not " + value.quoted();
                return std::nullopt;
            }
            // Stays unset when the option is absent, so the caller can choose a default for each
            // command. A repeated option overwrites the earlier value, whereas --param adds to a
            // list.
            result.sampleRate = rate;
        }
        else if (argument == "--block")
        {
            result.blockSize = parseWhole (value, 1, 65536);
            if (! result.blockSize)
            {
                error = "--block takes a block size from 1 to 65536 samples, not " + value.quoted();
                return std::nullopt;
            }
        }
        else if (argument == "--width")
        {
            result.width = parseWhole (value, 1, 8192);
            if (! result.width)
            {
                error = "--width takes a size from 1 to 8192 pixels, not " + value.quoted();
                return std::nullopt;
            }
        }
        else if (argument == "--png")
            result.png = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (argument == "--param")
        {
            // The first '=' splits the text, so a value may contain more of them: "a=b=c" sets a
            // to "b=c". The test below catches both a missing '=' (-1) and one in first place (0);
            // an empty value passes.
            const auto equals = value.indexOfChar ('=');
            if (equals <= 0)
            {
                error = "--param takes <name>=<value>, not " + value.quoted();
                return std::nullopt;
            }
            result.parameters.push_back ({ value.substring (0, equals).trim(), value.substring (equals + 1).trim() });
        }
    }

    // Can be judged only after the loop, because the command may follow the options.
    if (result.command.isEmpty())
    {
        error = "no command given";
        return std::nullopt;
    }
    return result;
}
