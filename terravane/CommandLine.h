#pragma once
// The command line of both programs, looked at before anything else starts: the usage is asked
// for with "--help" or "-h" as the first argument; every other argument is left to the program.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    // Set when the program ends at once with this code (0 after the usage).
    std::optional<int> exitCode;
    // The arguments after the program's name, as given.
    std::vector<std::string> arguments;
};

// Where "--help" or "-h" asks for the usage: first on Terravane's command line, whose arguments
// after the first are not read ("Terravane my.ini -h" is a search with my.ini); alone on
// Quenmoril's, which Terravane starts with a folder's words after its name (that it does not read).
enum class HelpAsked { first, alone };

// `usage` is the whole usage text, printed to `out` when asked for.
CommandLine ParseCommandLine(int argc, const char* const* argv, HelpAsked help, const std::string& usage,
                             std::FILE* out = stdout);
