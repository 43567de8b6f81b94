#pragma once

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// A small tool's command line, read by the rule headless-host follows: "--help" prints the usage
// on stdout and ends with status 0; any other argument that starts with '-' and is none of the
// tool's options ends with a usage line on stderr and status 2, so that it is never taken for a
// file to write. Which options go together and how many arguments they take, the tool checks.
class ToolCommandLine
{
public:
    // The synopsis holds the "usage:" lines, printed for any misuse; --help adds the description.
    ToolCommandLine (const char* toolName, const char* synopsis, const char* description,
                     const std::vector<std::string>& toolOptions, int argc, char* argv[])
        : name (toolName), synopsisText (synopsis)
    {
        const std::vector<std::string> arguments (argv + 1, argv + argc);
        if (std::find (arguments.begin(), arguments.end(), "--help") != arguments.end())
        {
            std::cout << synopsis << description;
            status = 0;
            return;
        }

        for (const auto& argument : arguments)
        {
            if (argument.empty() || argument[0] != '-')
                positionalArguments.push_back (argument);
            else if (std::find (toolOptions.begin(), toolOptions.end(), argument) != toolOptions.end())
                givenOptions.push_back (argument);
            else
            {
                status = misuse ("unknown option " + argument);
                return;
            }
        }
    }

    // Set when the tool must end at once, having printed the usage for --help or an unknown option.
    std::optional<int> exitStatus() const { return status; }

    const std::vector<std::string>& options() const { return givenOptions; }
    const std::vector<std::string>& positional() const { return positionalArguments; }

    // For a command line the tool cannot run: prints the problem and the synopsis on stderr.
    int misuse (const std::string& problem = {}) const
    {
        if (! problem.empty())
            std::cerr << name << ": " << problem << "\n";
        std::cerr << synopsisText;
        return usageError;
    }

private:
    static constexpr int usageError = 2;

    std::string name;
    const char* synopsisText;
    std::optional<int> status;
    std::vector<std::string> givenOptions, positionalArguments;
};
