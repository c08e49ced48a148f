/*
 * Copies the arguments after the program name and, when "--help" or "-h" comes first (and, under
 * HelpAsked::alone, is the only argument), prints the usage and sets exit code 0.
 */
#include "terravane/CommandLine.h"

CommandLine ParseCommandLine(int argc, const char* const* argv, HelpAsked help, const std::string& usage,
                             std::FILE* out) {
    CommandLine result;
    // A null argv entry is kept as an empty argument, so positions stay aligned.
    for (int i = 1; i < argc; ++i) result.arguments.push_back(argv[i] ? argv[i] : "");
    const auto isHelp = [](const std::string& argument) { return argument == "--help" || argument == "-h"; };
    const bool asked = !result.arguments.empty() && isHelp(result.arguments.front()) &&
                       (help == HelpAsked::first || result.arguments.size() == 1);
    if (asked) {
        std::fputs(usage.c_str(), out);
        result.exitCode = 0;
    }
    return result;
}
