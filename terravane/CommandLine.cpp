#include "terravane/CommandLine.h"

CommandLine ParseCommandLine(int argc, const char* const* argv, const char* program, const std::string& usage,
                             std::FILE* out, std::FILE* err) {
    CommandLine result;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            std::fputs(usage.c_str(), out);
            result.exitCode = 0;
            return result;
        } else if (options && !argument.empty() && argument[0] == '-') {
            std::fprintf(err, "%s: unknown option \"%s\" (%s --help shows the usage)\n", program, argument.c_str(),
                         program);
            result.exitCode = 2;
            return result;
        } else {
            result.operands.push_back(argument);
        }
    }
    return result;
}
