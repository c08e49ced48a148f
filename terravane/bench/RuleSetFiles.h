// Rule-set files at the loader's size limits, written by the table itself: the largest plain rule
// set, the largest with an index line, the one that costs a load the most, and one whose index
// line names a field thousands of times; and rule sets without rules with the shortest index or
// field lines the loader takes. Each is the bytes of the file.
#pragma once

#include "terravane/DataDefinition.h"
#include "terravane/RuleRecord.h"
#include "terravane/RuleSetFile.h"
#include "terravane/memdset/MemDataSet.h"

#include <cstdint>
#include <string>

namespace rulefiles {

inline std::string Bytes(TCustomMemDataSet& table) {
    platform::db::TMemoryStream stream;
    table.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// The most rules that fit in the limit of a file with index lines beside `indexLineBytes` of them.
inline int RulesThatFit(std::int64_t indexLineBytes) {
    return int((TCustomMemDataSet::MaxIndexedDataFileBytes - kRuleSetHeaderBytes - indexLineBytes) / kRuleBytes);
}

inline void AddRule(TCustomMemDataSet& table, const char* ruleOperator, const std::string& variable,
                    const char* op, std::int32_t value) {
    table.Append();
    table.FieldByName(kRuleOperatorField)->SetAsString(ruleOperator);
    table.FieldByName(kVariableField)->SetAsString(variable);
    table.FieldByName(kOperatorField)->SetAsString(op);
    table.FieldByName(kValueField)->SetAsInteger(value);
    table.Post();
}

// Rules of every variable with values in no order.
inline void AddMixedRules(TCustomMemDataSet& table, int rules) {
    std::uint32_t value = 1;
    for (int i = 0; i < rules; ++i) {
        value = value * 1103515245u + 12345u;
        AddRule(table, i % 3 ? "And" : "Or", RuleVariables[std::size_t(i) % RuleVariables.size()].Name, ">",
                std::int32_t(value >> 12));
    }
}

// The largest plain rule set (no index line): kMaxRules rules.
inline std::string Largest(int& rules) {
    rules = kMaxRules;
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddMixedRules(table, rules);
    return Bytes(table);
}

// The largest rule set with an index line, on Value ("ByValue;Value;0", 16 bytes with its CR).
inline std::string LargestWithIndex(int& rules) {
    rules = RulesThatFit(16);
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddMixedRules(table, rules);
    table.Indexes().AddIndex("ByValue", kValueField, 0);
    return Bytes(table);
}

// Plain rule sets that test every rule for every map: Or rules on the last variable the
// evaluator looks up, none of which holds, so that a map is rejected after the last.
inline std::string EveryRuleTested(int rules) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    for (int i = 0; i < rules; ++i) AddRule(table, "Or", RuleVariables.back().Name, "<", 0);
    return Bytes(table);
}

// Rule sets without rules (they accept every map) with the shortest lines the loader takes (lines
// as the table writes them), for the most work for the least a Rules folder counts: index lines
// of a one-letter name over no field, and field lines beyond the rule record's of one character.
inline std::string EmptyWithLines(int indexLines, int fields) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    std::string bytes = Bytes(table);
    std::string lines;
    for (int i = 0; i < indexLines; ++i) lines.append(1, char('A' + i)).append(";;0\r");
    bytes.insert(bytes.find("[DATA]\r"), lines);
    lines.clear();
    // Field names are told apart ignoring case.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (std::size_t i = 0; i < std::size_t(fields); ++i) {
        if (i >= letters.size()) lines += letters[i / letters.size() - 1];
        lines.append(1, letters[i % letters.size()]).append(";1;1;0\r");
    }
    return bytes.insert(bytes.find("[INDEX]\r"), lines);
}

// The costliest to load: every index a file may hold, each on Variable ignoring case, over
// rules whose variables are one text in changing case, so that every comparison of every sort
// reads the whole text and folds each character. No variable is known, so every map is
// rejected at a rule set's first rule.
inline std::string Costliest(int& rules) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    std::int64_t lineBytes = 0;
    for (int i = 0; i < TCustomMemDataSet::MaxIndexDefinitions; ++i) {
        const std::string name = "Ci" + std::to_string(i);
        table.Indexes().AddIndex(name, kVariableField, ixCaseInsensitive);
        lineBytes += std::int64_t(name.size() + std::string(";Variable;8\r").size());
    }
    rules = RulesThatFit(lineBytes);
    for (int i = 0; i < rules; ++i) {
        std::string variable(32, 'a');
        for (std::size_t k = 0; k < variable.size(); ++k)
            if ((i >> (k % 8)) & 1) variable[k] = 'A';
        AddRule(table, "And", variable, ">", 0);
    }
    return Bytes(table);
}

// An index whose field list names Value again and again over half the file, and as many rules
// of one value as fit beside it.
inline std::string LongIndexLine(int& names, int& rules) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    names = int(TCustomMemDataSet::MaxIndexedDataFileBytes / 2 / 6);
    std::string fields = kValueField;
    for (int i = 1; i < names; ++i) fields += std::string(";") + kValueField;
    table.Indexes().AddIndex("Long", fields, 0);
    rules = RulesThatFit(std::int64_t(fields.size()) + 8);
    for (int i = 0; i < rules; ++i) AddRule(table, "And", "river", ">", 1);
    return Bytes(table);
}

} // namespace rulefiles
