#pragma once
// The rule record: one row of a rule set as the rule table holds it.

#include "terravane/memdset/MemDataSet.h"

inline constexpr const char* kRuleOperatorField = "RuleOperator"; // "And" or "Or", 3 characters
inline constexpr const char* kVariableField = "Variable";         // a rule variable, 32 characters
inline constexpr const char* kOperatorField = "Operator";         // ">", "<" or "=", 1 character
inline constexpr const char* kValueField = "Value";               // integer

// Gives a rule table the four fields of the rule record (written to the data file as
// "RuleOperator;1;3;0", "Variable;1;32;0", "Operator;1;1;0" and "Value;3;0;0").
inline void DefineRuleFields(TCustomMemDataSet& table) {
    table.FieldsDefinition().Add(kRuleOperatorField, platform::db::ftString, 3);
    table.FieldsDefinition().Add(kVariableField, platform::db::ftString, 32);
    table.FieldsDefinition().Add(kOperatorField, platform::db::ftString, 1);
    table.FieldsDefinition().Add(kValueField, platform::db::ftInteger);
}
