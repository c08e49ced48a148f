#pragma once
// Rule-set files that Start and Setup refuse as a whole: cut, miscounted, damaged inside a byte,
// unreadable, or without the rule fields. Each would be used as fewer or other rules than it was
// written with, or stop a search at its first map. And the copies of a rule set that are read as
// the file itself: with CR LF line ends, and of the first version.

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

// A copy with its line ends converted to CR LF (the record images left as they are).
inline std::string CrLfCopy(const std::string& bytes) {
    const std::size_t data = bytes.find("[DATA]\r") + 7, blob = bytes.rfind("\r[BLOB]\r");
    std::string copy;
    for (char c : bytes.substr(0, data)) copy.append(c == '\r' ? "\r\n" : std::string(1, c));
    return copy + bytes.substr(data, blob - data) + "\r\n[BLOB]\r\n" + bytes.substr(blob + 8);
}

// A copy as the first version of the file format writes it: "Version=1" and no count of rules.
inline std::string VersionOneCopy(std::string bytes) {
    bytes.replace(bytes.find("Version=2"), 9, "Version=1");
    return bytes.erase(bytes.find("[DATA]\r") + 7, 4);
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
    auto erased = [](std::string bytes, std::size_t at, std::size_t count) { return bytes.erase(at, count); };
    std::string crLfOneCr = CrLfCopy(two);
    crLfOneCr.erase(crLfOneCr.find("RuleOperator;1;3;0\r\n") + 19, 1);
    const std::string blobLine = "\r[BLOB]\r";
    const std::string overrun = " missing from its rules: they run past the line end before its [BLOB] line.";
    std::vector<DamagedRuleSet> sets = {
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
        // A header the table cannot have written is read as the first version's, whose first
        // record begins with the count.
        {"its first byte lost", two.substr(1), damaged + "its line 1 is not \"[INFO]\"."},
        {"version 0", replaced(two, "Version=2", "Version=0"),
         damaged + "its line 2 is not \"Version=2\" or \"Version=1\"."},
        {"the line end after its version changed", replaced(two, "Version=2\r", "Version=2\x0c"),
         damaged + "its line 2 is not \"Version=2\" or \"Version=1\"."},
        {"[INFO] changed", replaced(two, "[INFO]", "[INFO}"), damaged + "its line 1 is not \"[INFO]\"."},
        {"a CR LF copy with one line end of CR alone", crLfOneCr,
         damaged + "its line 4 does not end in CR LF as its first line does."},
        // A byte lost inside the rules shifts every rule after it.
        {"a byte of its first rule lost", erased(two, 118, 1), damaged + "a byte is" + overrun},
        {"three bytes of its second rule lost", erased(three, data + 4 + 63 + 10, 3), damaged + "3 bytes are" + overrun},
        {"a byte of its first rule lost, first version", erased(VersionOneCopy(two), 114, 1),
         damaged + "a byte is" + overrun},
        {"the line end before [BLOB] lost", replaced(two, blobLine, "[BLOB]\r"),
         damaged + "its rules are not followed by a line end and its [BLOB] line."},
        {"a byte after its [BLOB] line", two + "x", damaged + "it holds 1 byte after its [BLOB] section."},
        // A field of another size moves every field and rule after it.
        {"a RuleOperator of 7 characters", replaced(two, "RuleOperator;1;3;0", "RuleOperator;1;7;0"),
         damaged + "its field \"RuleOperator\" is of size 7, not 3."},
        {"a Variable of 36 characters", replaced(two, "Variable;1;32;0", "Variable;1;36;0"),
         damaged + "its field \"Variable\" is of size 36, not 32."},
        {"an Operator of 3 characters", replaced(two, "Operator;1;1;0", "Operator;1;3;0"),
         damaged + "its field \"Operator\" is of size 3, not 1."},
        {"a Value of size 1", replaced(two, "Value;3;0;0", "Value;3;1;0"), damaged + "its field \"Value\" is of size 1, not 0."},
    };
    // Each field missing on its own.
    for (const char* line : {"RuleOperator;1;3;0\r", "Variable;1;32;0\r", "Operator;1;1;0\r", "Value;3;0;0\r"}) {
        const std::string field = std::string(line).substr(0, std::string(line).find(';'));
        // "Operator" is also the end of "RuleOperator": the line begins after a line end.
        sets.push_back({"no " + field + " field", replaced(two, std::string("\r") + line, "\r"),
                        damaged + "it has no field \"" + field + "\"."});
    }
    return sets;
}

} // namespace tvtest
