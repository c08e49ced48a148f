#pragma once
// Rules and rule-set files for tests, written through the rule table's own editing path.

#include "terravane/RuleRecord.h"
#include "terravane/RuleSetFile.h"

#include <string>
#include <vector>

namespace tvtest {

struct Rule {
    std::string kind; // "And", "Or", or anything else (then an Or rule)
    std::string variable;
    std::string op;
    int value;
};

// Appends the rules to an open rule table.
inline void AddRules(TCustomMemDataSet& table, const std::vector<Rule>& rules) {
    for (const Rule& r : rules) {
        table.Append();
        table.FieldByName(kRuleOperatorField)->SetAsString(r.kind);
        table.FieldByName(kVariableField)->SetAsString(r.variable);
        table.FieldByName(kOperatorField)->SetAsString(r.op);
        table.FieldByName(kValueField)->SetAsInteger(r.value);
        table.Post();
    }
}

// A rule-set file as the setup dialog's "Save..." writes it (refused beyond the rules a file holds).
inline void WriteRuleSetFile(const std::string& path, const std::vector<Rule>& rules) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRules(table, rules);
    SaveRuleSetFile(table, path);
}

} // namespace tvtest
