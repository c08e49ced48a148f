#pragma once
// Shared helpers: the rule table of four fields, rules added through the editing path, and
// the table written to or read from memory.

#include "terravane/memdset/MemDataSet.h"

#include <string>
#include <vector>

namespace memtest {

using namespace platform::db;

inline std::string Z(std::size_t count) { return std::string(count, '\0'); }

inline void DefineRuleFields(TCustomMemDataSet& table)
{
    table.FieldsDefinition().Add("RuleOperator", ftString, 3);
    table.FieldsDefinition().Add("Variable", ftString, 32);
    table.FieldsDefinition().Add("Operator", ftString, 1);
    table.FieldsDefinition().Add("Value", ftInteger);
}

inline void AddRule(TDataSet& table, const std::string& ruleOperator, const std::string& variable,
                    const std::string& op, int value)
{
    table.Append();
    table.FieldByName("RuleOperator")->SetAsString(ruleOperator);
    table.FieldByName("Variable")->SetAsString(variable);
    if (!op.empty()) table.FieldByName("Operator")->SetAsString(op);
    table.FieldByName("Value")->SetAsInteger(value);
    table.Post();
}

// The values of one field in view order.
inline std::vector<std::string> Column(TDataSet& table, const std::string& field)
{
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next()) values.push_back(table.FieldByName(field)->AsString());
    return values;
}

inline std::string Saved(TCustomMemDataSet& table)
{
    TMemoryStream stream;
    table.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

inline void Load(TCustomMemDataSet& table, const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteString(bytes);
    stream.SetPosition(0);
    table.LoadFromStream(stream);
}

} // namespace memtest
