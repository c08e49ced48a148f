#pragma once
// The command line of both programs, looked at before anything else starts: "--help" is
// answered and any other option refused, so a word meant as an option never becomes a file.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    // Set when the program ends at once with this code (0 after the usage, 2 for an option).
    std::optional<int> exitCode;
    // The arguments that are not options, in order ("--" ends the options).
    std::vector<std::string> operands;
};

// `usage` is the whole usage text, printed to `out` for --help or -h. A refused option gives one
// line on `err` naming it and the way to the usage.
CommandLine ParseCommandLine(int argc, const char* const* argv, const char* program, const std::string& usage,
                             std::FILE* out = stdout, std::FILE* err = stderr);
