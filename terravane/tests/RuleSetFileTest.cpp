// Rule-set files as Start and Setup read them (LoadRuleSetFile): refused as a whole when a byte
// of their structure is out of place, read as written in every form the file format allows, and
// never refused for a value.

#include "terravane/RuleSetFile.h"
#include "terravane/tests/support/DamagedRuleSets.h"

#include "platform/tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>

using platform::test::TempDir;
using platform::test::WriteFile;

namespace {

// Each rule as its four values, "(null)" for a null one.
using Rows = std::vector<std::vector<std::string>>;
const char* const kFields[] = {kRuleOperatorField, kVariableField, kOperatorField, kValueField};

Rows RowsOf(TCustomMemDataSet& table) {
    Rows rows;
    for (table.First(); !table.Eof(); table.Next()) {
        rows.emplace_back();
        for (const char* name : kFields) {
            platform::db::TField* field = table.FieldByName(name);
            rows.back().push_back(field->IsNull() ? "(null)" : field->AsString());
        }
    }
    return rows;
}

class RuleSetFileTest : public ::testing::Test {
protected:
    // The rules of the file, or the refusal's text.
    std::optional<Rows> Load(const std::string& bytes, std::string* refusal = nullptr) {
        WriteFile(path, bytes);
        TMemDataSet table;
        DefineRuleFields(table);
        table.Open();
        try {
            LoadRuleSetFile(table, path);
        } catch (const ERuleSetError& e) {
            if (refusal) *refusal = e.what();
            return std::nullopt;
        }
        return RowsOf(table);
    }

    TempDir dir;
    const std::string path = dir / "rules.dat";
};

// Every damaged file of the table is refused, naming the file and what is wrong, and the table
// keeps the rule set it held.
TEST_F(RuleSetFileTest, DamagedRuleSetsAreRefusedAndLeaveTheTableAsItWas) {
    const std::string held = dir / "held.dat";
    tvtest::WriteRuleSetFile(held, {{"Or", "hut", ">", 0}});
    for (const tvtest::DamagedRuleSet& c : tvtest::DamagedRuleSets()) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        TMemDataSet table;
        DefineRuleFields(table);
        LoadRuleSetFile(table, held);
        try {
            LoadRuleSetFile(table, path);
            ADD_FAILURE() << "loaded";
        } catch (const ERuleSetError& e) {
            EXPECT_EQ(std::string(e.what()), "The rule set \"" + path + "\" " + c.what);
        }
        ASSERT_TRUE(table.Active());
        EXPECT_EQ(RowsOf(table), (Rows{{"Or", "hut", ">", "0"}}));
    }
}

// The byte at `at` of a rule set's bytes, as the rule and the field whose value it holds; none for
// a byte of the header, the count, the trailer or a record's bytes outside its fields.
struct ValueAt {
    std::size_t rule, field;
};
std::optional<ValueAt> ValueOf(std::size_t at, std::size_t rules) {
    const auto first = std::size_t(kRuleSetHeaderBytes) - 8, size = std::size_t(kRuleBytes); // the trailer: 8 bytes
    if (at < first || at >= first + size * rules) return std::nullopt;
    // The field slots of a record image: RuleOperator 5 bytes, Variable 34, Operator 3, Value 5.
    const std::size_t slotEnds[] = {5, 39, 42, 47};
    for (std::size_t field = 0; field < 4; ++field)
        if ((at - first) % size < slotEnds[field]) return ValueAt{(at - first) / size, field};
    return std::nullopt;
}

// Every single-byte deletion and every single-bit flip of a rule set of one, two and three rules
// is refused naming the file, or loads the rules it was written with, or loads them with only the
// value the byte belongs to changed: damage to the header, the count, the trailer or the place of
// the rules never loads as rules nobody wrote.
TEST_F(RuleSetFileTest, NoByteLostOrBitFlippedLoadsAsOtherRules) {
    const std::vector<tvtest::Rule> all = {{"And", "coast", ">", 3}, {"Or", "river", "=", 1}, {"And", "hill", "<", 2}};
    for (std::size_t rules = 1; rules <= all.size(); ++rules) {
        SCOPED_TRACE(std::to_string(rules) + " rules");
        const std::string whole = tvtest::RuleSetBytes({all.begin(), all.begin() + std::ptrdiff_t(rules)});
        ASSERT_EQ(whole.size(), std::size_t(kRuleSetHeaderBytes + kRuleBytes * std::int64_t(rules)));
        const Rows written = *Load(whole);
        int refused = 0, same = 0, oneValue = 0;
        // Refused naming the file, the same rules, or (flips only) the byte's own value changed.
        auto check = [&](const std::string& bytes, std::size_t at, bool flipped, const std::string& what) {
            std::string refusal;
            const std::optional<Rows> loaded = Load(bytes, &refusal);
            if (!loaded) {
                ++refused;
                EXPECT_EQ(refusal.rfind("The rule set \"" + path + "\" ", 0), 0u) << what << ": " << refusal;
                return;
            }
            if (*loaded == written) {
                ++same;
                return;
            }
            std::vector<ValueAt> changed;
            if (loaded->size() == written.size())
                for (std::size_t r = 0; r < written.size(); ++r)
                    for (std::size_t f = 0; f < 4; ++f)
                        if ((*loaded)[r][f] != written[r][f]) changed.push_back({r, f});
            const std::optional<ValueAt> own = flipped ? ValueOf(at, rules) : std::nullopt;
            const bool onlyOwn = own && changed.size() == 1 && changed[0].rule == own->rule && changed[0].field == own->field;
            EXPECT_TRUE(onlyOwn) << what << " loaded as other rules";
            oneValue += onlyOwn;
        };
        for (std::size_t at = 0; at < whole.size(); ++at) {
            check(std::string(whole).erase(at, 1), at, false, "byte " + std::to_string(at) + " lost");
            for (int bit = 0; bit < 8; ++bit) {
                std::string bytes = whole;
                bytes[at] = char(bytes[at] ^ (1 << bit));
                check(bytes, at, true, "byte " + std::to_string(at) + " bit " + std::to_string(bit) + " flipped");
            }
        }
        // Every kind of outcome occurs: the check has something to tell apart.
        EXPECT_GT(refused, 0);
        EXPECT_GT(same, 0);
        EXPECT_GT(oneValue, 0);
    }
}

// A plain rule set is known by its content: a copy with CR LF line ends, one of the first version
// (no count of rules) and one that is both load as the rules of the file itself, also beyond the
// 64 KiB a rule set with index lines may be; with an index line such a copy is still held to it.
TEST_F(RuleSetFileTest, CopiesOfAPlainRuleSetLoadAsTheRuleSet) {
    std::vector<tvtest::Rule> rules;
    for (int i = 0; i < 1100; ++i) rules.push_back({i % 2 ? "Or" : "And", "river", i % 3 ? ">" : "<", i});
    const std::string plain = tvtest::RuleSetBytes(rules);
    const Rows written = *Load(plain);
    ASSERT_EQ(written.size(), 1100u);
    const struct {
        const char* name;
        std::string bytes;
        std::size_t size;
    } copies[] = {
        {"CR LF", tvtest::CrLfCopy(plain), 69425},
        {"first version", tvtest::VersionOneCopy(plain), 69410},
        {"first version, CR LF", tvtest::CrLfCopy(tvtest::VersionOneCopy(plain)), 69421},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        EXPECT_EQ(copy.bytes.size(), copy.size);
        EXPECT_TRUE(IsPlainRuleSet(copy.bytes));
        std::string refusal;
        const std::optional<Rows> loaded = Load(copy.bytes, &refusal);
        ASSERT_TRUE(loaded) << refusal;
        EXPECT_TRUE(*loaded == written);
    }
    // An index line makes a rule set other than plain, whatever its line ends.
    std::string indexed = tvtest::CrLfCopy(plain);
    indexed.insert(indexed.find("[DATA]\r\n"), "I;Value;0\r\n");
    EXPECT_FALSE(IsPlainRuleSet(indexed));
    std::string refusal;
    EXPECT_FALSE(Load(indexed, &refusal));
    EXPECT_EQ(refusal, "The rule set \"" + path + "\" cannot be read: it is 69436 bytes, more than the 64 KiB a rule "
                                                  "set with index lines or fields other than the rule record's may be.");
    // A header damaged is no plain rule set's; such a file is refused as damaged, not for its size.
    EXPECT_FALSE(IsPlainRuleSet(plain.substr(1)));
    EXPECT_FALSE(Load(plain.substr(1), &refusal));
    EXPECT_EQ(refusal, "The rule set \"" + path + "\" is damaged: its line 1 is not \"[INFO]\".");
}

// Values are the user's: one that no editor offers (a rule type other than And, which is an Or
// rule; a variable the evaluator does not know; an operator other than >, < and =) loads as it is.
TEST_F(RuleSetFileTest, ValuesAreNotRefused) {
    const std::optional<Rows> loaded =
        Load(tvtest::RuleSetBytes({{"@nd", "rives", ".", -7}, {"", "", "", 0}, {"Or", "river", ">", 1}}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (Rows{{"@nd", "rives", ".", "-7"}, {"", "", "", "0"}, {"Or", "river", ">", "1"}}));
}

} // namespace
