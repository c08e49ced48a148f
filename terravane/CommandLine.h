#pragma once
// The command line of both programs, looked at before anything else starts: the usage is asked
// for with "--help" or "-h"; every other argument is left to the program.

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

// Where "--help" or "-h" asks for the usage: Terravane's user types its command line, where they
// ask for it anywhere; Quenmoril is started by Terravane with a folder's words after its name
// (that it does not read), where only a lone argument asks for it.
enum class HelpAsked { anywhere, alone };

// `usage` is the whole usage text, printed to `out` when asked for.
CommandLine ParseCommandLine(int argc, const char* const* argv, HelpAsked help, const std::string& usage,
                             std::FILE* out = stdout);
