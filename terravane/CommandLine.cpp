#include "terravane/CommandLine.h"

CommandLine ParseCommandLine(int argc, const char* const* argv, HelpAsked help, const std::string& usage,
                             std::FILE* out) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) result.arguments.push_back(argv[i] ? argv[i] : "");
    const auto isHelp = [](const std::string& argument) { return argument == "--help" || argument == "-h"; };
    bool asked = false;
    if (help == HelpAsked::alone) asked = result.arguments.size() == 1 && isHelp(result.arguments.front());
    else
        for (const std::string& argument : result.arguments) asked = asked || isHelp(argument);
    if (asked) {
        std::fputs(usage.c_str(), out);
        result.exitCode = 0;
    }
    return result;
}
