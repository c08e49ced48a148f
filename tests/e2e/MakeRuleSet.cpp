// Writes a rule-set file as Terravane's setup dialog saves it, for the end-to-end harness and the
// screenshots of people who have not built one in the dialog yet.
//
//   terravane_make_rule_set FILE [RULETYPE VARIABLE OPERATOR VALUE]...
//   terravane_make_rule_set rules/river.dat And river ">" 2 Or hut ">" 0

#include "terravane/tests/support/Rules.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2 || (argc - 2) % 4 != 0) {
        std::fprintf(stderr, "usage: %s FILE [RULETYPE VARIABLE OPERATOR VALUE]...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<tvtest::Rule> rules;
        for (int i = 2; i + 3 < argc; i += 4) rules.push_back({argv[i], argv[i + 1], argv[i + 2], std::atoi(argv[i + 3])});
        tvtest::WriteRuleSetFile(argv[1], rules);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
