// Long random runs: every view must keep showing exactly the stored records, and damaged
// files must never be read past their end.
#include "RuleTable.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace memtest;

namespace {

// Sixty rounds of 200 random steps: after each step the table is walked from First to Eof and its
// Value column is compared with a multiset updated alongside, so a lost, doubled or misplaced
// record shows up at the step that caused it.
TEST(Consistency, RandomEditingKeepsEveryViewInStepWithAModel)
{
    std::mt19937 rng(11);
    // Returns 0..n-1, so n must be positive. The fixed seed makes a failing round and step
    // repeatable.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 60; ++round) {
        TMemDataSet table;
        DefineRuleFields(table);
        table.FieldsDefinition().Add("Note", ftMemo);
        // A random mix of option bits 0..127 for each round; some mixes make operations throw, and
        // the catch below absorbs that.
        table.SetOptions(static_cast<TMemDatasetOptions>(pick(128)));
        TDataSource source;
        struct Rows : TDataLink {} grid;
        // A link with 1 to 5 buffers, so moving through records also runs against a buffer window
        // of random size; case 12 resizes it during the run.
        grid.SetBufferCount(1 + pick(5));
        grid.SetDataSource(&source);
        source.SetDataSet(&table);
        table.Open();
        // A multiset, because pick(20) repeats values; erase(find(v)) removes only one copy.
        std::multiset<int> model;
        TFilterRecordEvent even = [](TDataSet& d, bool& accept) { accept = d.FieldByName("Value")->AsInteger() % 2 == 0; };

        for (int step = 0; step < 200; ++step) {
            const int op = pick(14);
            try {
                switch (op) {
                case 0:
                case 1: {
                    int v = pick(20);
                    if (op == 0) table.Append();
                    else table.Insert();
                    table.FieldByName("Value")->SetAsInteger(v);
                    table.FieldByName("Variable")->SetAsString(pick(2) ? "Ab" : "aB");
                    table.FieldByName("Note")->SetAsString(std::string(static_cast<std::size_t>(pick(7)), 'n'));
                    table.Post();
                    model.insert(v);
                    break;
                }
                case 2:
                    if (!table.IsEmpty()) {
                        // The model copy is removed while the current record is still the one
                        // Delete removes.
                        model.erase(model.find(table.FieldByName("Value")->AsInteger()));
                        table.Delete();
                    }
                    break;
                case 3:
                    if (!table.IsEmpty()) {
                        int old = table.FieldByName("Value")->AsInteger(), v = pick(20);
                        table.Edit();
                        table.FieldByName("Value")->SetAsInteger(v);
                        table.Post();
                        // The model changes only after Post returns, so a Post that throws leaves
                        // the model in step with the cancelled edit.
                        model.erase(model.find(old));
                        model.insert(v);
                    }
                    break;
                case 4: table.MoveBy(pick(9) - 4); break;
                case 5: table.Last(); break;
                // One chance in three to clear the order; otherwise one or two key fields.
                case 6: table.SetOrderBy(pick(3) == 0 ? "" : pick(2) ? "Value" : "Variable;Value"); break;
                case 7: table.Locate("Value", Variant(pick(20)), pick(4)); break;
                case 8: table.SetOnFilterRecordHandler(pick(2) ? even : TFilterRecordEvent()); break;
                case 9: table.SetFilteredValue(pick(2) != 0); break;
                case 10:
                    if (!table.IsEmpty()) {
                        table.Edit();
                        table.FieldByName("Note")->SetAsString("x");
                        if (pick(2)) table.Cancel();
                        else table.Post();
                    }
                    break;
                case 11: {
                    // Saving, closing and loading the image back means the model must also survive
                    // a trip through the file format.
                    std::string image = Saved(table);
                    table.Close();
                    Load(table, image);
                    break;
                }
                case 12: grid.SetBufferCount(1 + pick(5)); break;
                // Record numbers from -5 to 24, some of them out of range.
                case 13: table.SetRecNo(pick(30) - 5); break;
                }
            } catch (const Exception&) {
                // option mixes may refuse an operation (a duplicate index name, for one)
                if (table.State() == dsEdit || table.State() == dsInsert) table.Cancel();
            }
            // No operation or caught exception may leave the table closed.
            ASSERT_TRUE(table.Active());
            std::multiset<int> seen;
            for (table.First(); !table.Eof(); table.Next()) seen.insert(table.FieldByName("Value")->AsInteger());
            // With the filter applied, the view holds only the even records, so only evenness is
            // checked; the count and the full comparison apply otherwise.
            if (table.Filtered() && table.OnFilterRecord()) {
                for (int v : seen) ASSERT_EQ(v % 2, 0) << round << "/" << step;
            } else {
                ASSERT_EQ(table.RecordCount(), static_cast<int>(model.size())) << round << "/" << step << " op " << op;
                ASSERT_EQ(seen, model) << round << "/" << step << " op " << op;
            }
        }
    }
}

// 4000 copies of a small valid file, each with 1 to 6 random edits. Each load must either throw
// Exception or give a table whose every value can be read, sorted and saved.
TEST(Consistency, DamagedFilesLoadOrFailCleanly)
{
    std::string base = "[INFO]\rVersion=2\r[FIELD]\rId;3;0;0\rData;15;0;0\rN;1;4;0\r[INDEX]\rI;N;8\rJ;Id;N;4\r[DATA]\r";
    // A count of 2, then 64 'x' bytes of record data, then the blob part with two length-prefixed
    // values: 3 bytes "abc" and 2 bytes "de".
    base += std::string("\x02\0\0\0", 4) + std::string(2 * 32, 'x') + "\r[BLOB]\r" + std::string("\x03\0\0\0abc\x02\0\0\0de", 13);
    std::mt19937 rng(7);
    for (int iteration = 0; iteration < 4000; ++iteration) {
        std::string bytes = base;
        for (unsigned k = 0, edits = 1 + rng() % 6; k < edits; ++k) {
            std::size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = static_cast<char>(rng()); break;
            case 1: bytes.erase(at, rng() % 8); break;
            case 2: bytes.insert(at, std::string(rng() % 4, static_cast<char>(rng()))); break;
            // A stray ';' splits a definition line into other parts.
            case 3: bytes.insert(at, 1, ';'); break;
            }
            // Keeps bytes non-empty, so the next rng() % bytes.size() never divides by zero.
            if (bytes.empty()) bytes = 'x';
        }
        TMemDataSet table;
        try {
            Load(table, bytes);
            // Some damage leaves the table closed without throwing; there is nothing more to check
            // then.
            if (!table.Active()) continue;
            for (table.First(); !table.Eof(); table.Next())
                for (int i = 0; i < table.Fields().Count(); ++i) table.Fields()[i]->AsVariant();
            // Sorting by the first field builds an index over the damaged records; with no fields,
            // the order is cleared.
            table.SetOrderBy(table.Fields().Count() ? table.Fields()[0]->FieldName() : "");
            EXPECT_GE(Saved(table).size(), 10u);
        } catch (const Exception&) {
            // refused cleanly
        }
    }
}

} // namespace
