#pragma once
// Rule-set files that Start and Setup refuse as a whole: cut, miscounted, unreadable, or without
// the rule fields. Each would be used as fewer or other rules than it was written with, or stop a
// search at its first map.

#include "terravane/tests/support/Rules.h"

#include "platform/db/Stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tvtest {

// The bytes of a rule set as the rule table writes it.
inline std::string RuleSetBytes(const std::vector<Rule>& rules) {
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRules(table, rules);
    platform::db::TMemoryStream stream;
    table.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

struct DamagedRuleSet {
    std::string name;
    std::string bytes;
    std::string what; // what the refusal says after the file's quoted name
};

inline std::vector<DamagedRuleSet> DamagedRuleSets() {
    const std::string two = RuleSetBytes({{"And", "coast", ">", 3}, {"And", "river", "=", 1}});
    const std::string three = RuleSetBytes({{"And", "coast", ">", 3}, {"Or", "hill", "<", 2}, {"And", "river", "=", 1}});
    const std::size_t data = three.find("[DATA]\r") + 7; // where the count begins
    const std::size_t fields = three.find("RuleOperator;");
    const std::size_t indexes = three.find("[INDEX]\r");
    auto replaced = [](std::string bytes, const std::string& from, const std::string& to) {
        return bytes.replace(bytes.find(from), from.size(), to);
    };
    auto counted = [&](std::string bytes, std::int32_t count) {
        std::memcpy(bytes.data() + data, &count, 4);
        return bytes;
    };
    // The first version has no count, so only its [BLOB] line tells that it is whole.
    std::string firstVersion = replaced(three, "Version=2", "Version=1");
    firstVersion.erase(data, 4);
    const std::string damaged = "is damaged: ";
    return {
        {"cut inside its count", three.substr(0, data + 2), damaged + "it ends inside its count of rules."},
        {"cut before [DATA]", three.substr(0, data - 7), damaged + "its [DATA] section is missing."},
        {"text", "These are no rules.\nNone at all.\n", damaged + "its [DATA] section is missing."},
        {"cut inside its third rule", three.substr(0, data + 4 + 2 * 63 + 30),
         damaged + "it holds 2 whole rules of the 3 its count gives."},
        {"a count of -1", counted(three, -1), damaged + "its count of rules is -1."},
        {"a count of 1 over 2 rules", counted(two, 1), damaged + "it holds 63 bytes beyond the 1 rule its count gives."},
        {"a count of 0 over 2 rules", counted(two, 0), damaged + "it holds 126 bytes beyond the 0 rules its count gives."},
        {"a count of 2 over 3 rules", counted(three, 2), damaged + "it holds 63 bytes beyond the 2 rules its count gives."},
        {"no field lines", three.substr(0, fields) + three.substr(indexes), damaged + "it has no field \"RuleOperator\"."},
        {"a field misspelt", replaced(three, "Variable;", "Variabel;"), damaged + "it has no field \"Variable\"."},
        {"a text Value", replaced(three, "Value;3;0;0", "Value;1;0;0"),
         damaged + "its field \"Value\" is of type String, not Integer."},
        {"first version, cut after a rule", firstVersion.substr(0, data + 2 * 63),
         damaged + "it ends before its [BLOB] line, and without a count of rules some may be missing from its end."},
        {"a version that is no number", "[INFO]\rVersion=two\r", "cannot be read: 'two' is not a valid integer value."},
        {"an index on a field it lacks", replaced(three, "[INDEX]\r", "[INDEX]\rI;Nothing;0\r"),
         "cannot be read: Field 'Nothing' not found."},
    };
}

} // namespace tvtest
