// Writes a rule-set file as Terravane's setup dialog saves it, for the end-to-end harness and the
// screenshots of people who have not built one in the dialog yet.
//
//   terravane_make_rule_set FILE [RULETYPE VARIABLE OPERATOR VALUE]...
//   terravane_make_rule_set rules/river.dat And river ">" 2 Or hut ">" 0

#include "terravane/DataDefinition.h"
#include "terravane/tests/support/Rules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <vector>

namespace {

const char kUsage[] =
    "usage: terravane_make_rule_set FILE [RULETYPE VARIABLE OPERATOR VALUE]...\n"
    "Writes FILE as a rule set of the given rules, as Setup's \"Save...\" does.\n"
    "  RULETYPE  And or Or\n"
    "  VARIABLE  a statistic as Setup lists it (river, hut, \"food bonus\", GetFood-Base, ...)\n"
    "  OPERATOR  >, < or =\n"
    "  VALUE     a whole number\n"
    "example: terravane_make_rule_set Rules/river.dat And river \">\" 2 Or hut \">\" 0\n";

bool KnownVariable(const std::string& name) {
    for (const TRuleVariable& variable : RuleVariables)
        if (name == variable.Name) return true;
    return false;
}

// The rule starting at argv[i], or the reason it is refused.
std::string ParseRule(char** argv, int i, tvtest::Rule& rule) {
    const std::string kind = argv[i], variable = argv[i + 1], op = argv[i + 2], value = argv[i + 3];
    if (kind != "And" && kind != "Or") return "unknown rule type \"" + kind + "\" (And or Or)";
    if (!KnownVariable(variable)) return "unknown variable \"" + variable + "\"";
    if (op != ">" && op != "<" && op != "=") return "unknown operator \"" + op + "\" (>, < or =)";
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno == ERANGE || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return "the value \"" + value + "\" is not a whole number of 32 bits";
    rule = {kind, variable, op, static_cast<int>(number)};
    return std::string();
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Values may be negative, so only the file's place is looked at for options.
    if (!first.empty() && first[0] == '-') {
        std::fprintf(stderr, "%s: unknown option \"%s\" (--help shows the usage)\n", argv[0], first.c_str());
        return 2;
    }
    if (argc < 2 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr, "usage: %s FILE [RULETYPE VARIABLE OPERATOR VALUE]...\n", argv[0]);
        return 2;
    }
    std::vector<tvtest::Rule> rules;
    for (int i = 2; i + 3 < argc; i += 4) {
        tvtest::Rule rule;
        const std::string refused = ParseRule(argv, i, rule);
        if (!refused.empty()) {
            std::fprintf(stderr, "%s: rule %d: %s; nothing written\n", argv[0], (i - 2) / 4 + 1, refused.c_str());
            return 2;
        }
        rules.push_back(rule);
    }
    try {
        tvtest::WriteRuleSetFile(argv[1], rules);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
