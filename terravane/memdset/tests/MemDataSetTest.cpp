// Records, editing, indexes, filter view and key search of the in-memory table.
#include "RuleTable.h"

#include <gtest/gtest.h>

using namespace memtest;

namespace {

class RuleTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DefineRuleFields(table);
        table.Open();
    }
    void AddSample()
    {
        AddRule(table, "And", "river", ">", 2);
        AddRule(table, "Or", "hut", ">", 0);
        AddRule(table, "and", "lake", "=", 1);
        AddRule(table, "Or", "GetGold", ">", 10);
        AddRule(table, "And", "GetFood", "<", 30);
    }
    TMemDataSet table;
};

int ErrorCode(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EMemDatasetError& e) {
        return e.Code();
    }
    return 0;
}

// Sorting by "Variable;Value" puts the capitalised names first, which is case-sensitive ordering,
// and the index stores its fields in the same semicolon form.
TEST_F(RuleTableTest, OrderByBuildsANamedIndexAndEmptyReturnsToNaturalOrder)
{
    AddSample();
    table.SetOrderBy("Variable;Value");
    EXPECT_EQ(table.IndexName(), "@ORDERBY_Variable_Value");
    ASSERT_NE(table.Indexes().Find("@ORDERBY_Variable_Value"), nullptr);
    EXPECT_EQ(table.Indexes().Find("@ORDERBY_Variable_Value")->Fields(), "Variable;Value");
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"GetFood", "GetGold", "hut", "lake", "river"}));

    // The new record is placed by both keys. "hut" then sorts by Value: -1 before 0, giving 30,
    // 10, -1, 0, 1, 2 across GetFood, GetGold, hut, hut, lake, river.
    AddRule(table, "Or", "hut", "=", -1);
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"30", "10", "-1", "0", "1", "2"}));

    // An empty order drops the index and shows records in insertion order, with the new "hut"
    // last.
    table.SetOrderBy("");
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"river", "hut", "lake", "GetGold", "GetFood", "hut"}));
}

// A failed SetOrderBy must be all-or-nothing. Both the OrderBy text and the active index keep
// their earlier values.
TEST_F(RuleTableTest, OrderByOfAnUnknownFieldKeepsThePreviousOrder)
{
    AddSample();
    table.SetOrderBy("Value");
    try {
        table.SetOrderBy("Variable;Nope");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Nope' not found");
    }
    EXPECT_EQ(table.OrderBy(), "Value");
    EXPECT_EQ(table.IndexName(), "@ORDERBY_Value");
}

// All five records share Value 5. The full sort in SetOrderBy reverses the first three, but
// records added later go after the existing equal keys.
TEST_F(RuleTableTest, EqualKeysKeepInsertionOrderOnlyWhenInsertedOneByOne)
{
    AddRule(table, "Or", "a", ">", 5);
    AddRule(table, "Or", "b", ">", 5);
    AddRule(table, "Or", "c", ">", 5);
    table.SetOrderBy("Value"); // full sort: the middle record is the pivot and the ends swap
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"c", "b", "a"}));
    AddRule(table, "Or", "d", ">", 5);
    AddRule(table, "Or", "e", ">", 5);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"c", "b", "a", "d", "e"}));
}

// Codes 9 and 10 are the ones that MemDatasetErrorMessage maps to the system-index and
// missing-index texts checked below.
TEST_F(RuleTableTest, IndexNameRefusesSystemAndUnknownNames)
{
    AddSample();
    table.SetOrderBy("Value");
    // Naming a system index fails but leaves the current order in place, unlike an unknown name.
    EXPECT_EQ(ErrorCode([&] { table.SetIndexName("@FILTER_INDEX"); }), 9);
    EXPECT_EQ(ErrorCode([&] { table.SetIndexName("@RANGE_INDEX"); }), 9);
    EXPECT_EQ(table.IndexName(), "@ORDERBY_Value");
    // An unknown name does not keep the order. The view falls back to insertion order with all
    // five records.
    EXPECT_EQ(ErrorCode([&] { table.SetIndexName("Nothing"); }), 10);
    table.First();
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"river", "hut", "lake", "GetGold", "GetFood"}));
    EXPECT_EQ(MemDatasetErrorMessage(9), "System index: Internal use only");
    EXPECT_EQ(MemDatasetErrorMessage(10), "Index does not exist");
    // Codes without their own text get the generic message, and CheckMemDatasetError(0) does not
    // throw.
    EXPECT_EQ(MemDatasetErrorMessage(2), "Undefined error");
    EXPECT_NO_THROW(CheckMemDatasetError(0));
}

// An unknown index name clears both IndexName and OrderBy but keeps the filter. The two "Or" rules
// stay visible in insertion order.
TEST_F(RuleTableTest, AnUnknownIndexNameLeavesAFilteredNaturalViewThatCanBeSortedAgain)
{
    AddSample();
    table.SetOrderBy("Value");
    table.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) { accept = d.FieldByName("RuleOperator")->AsString() == "Or"; });
    table.SetFilteredValue(true);
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"0", "10"}));

    EXPECT_EQ(ErrorCode([&] { table.SetIndexName("Nothing"); }), 10);
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(table.OrderBy(), "");
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"hut", "GetGold"}));

    // Naming the existing order index restores OrderBy from it. The filtered view is re-sorted,
    // and unfiltering shows every value in order.
    table.SetIndexName("@ORDERBY_Value");
    EXPECT_EQ(table.OrderBy(), "Value");
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"0", "10"}));
    table.SetFilteredValue(false);
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"0", "1", "2", "10", "30"}));
}

// The case-insensitive option is copied onto the index that SetOrderBy creates. "And", "and" and
// "AND" then compare equal.
TEST_F(RuleTableTest, CaseInsensitiveOrderTreatsAndAndAndAlike)
{
    table.SetOptions(table.Options() | SetOrderByCaseInsensitive);
    AddRule(table, "Or", "x1", ">", 0);
    AddRule(table, "and", "x2", ">", 0);
    AddRule(table, "And", "x3", ">", 0);
    table.SetOrderBy("RuleOperator");
    EXPECT_EQ(table.Indexes().Find(table.IndexName())->Options(), ixCaseInsensitive);
    // Both new rules equal the two existing "and" keys, so they land at positions 2 and 3, after
    // those keys and before "Or".
    AddRule(table, "AND", "x4", ">", 0);
    AddRule(table, "and", "x5", ">", 0);
    std::vector<std::string> ops = Column(table, "RuleOperator");
    EXPECT_EQ(ops.back(), "Or");
    EXPECT_EQ(Column(table, "Variable").at(2), "x4"); // after the equal ones already there
    EXPECT_EQ(Column(table, "Variable").at(3), "x5");

    // A second table, opened with the descending option, checks that SetOrderBy reverses its sort:
    // 2, 9, 4 becomes 9, 4, 2.
    TMemDataSet descending;
    DefineRuleFields(descending);
    descending.SetOptions(SetOrderByDescending);
    descending.Open();
    for (int v : {2, 9, 4}) AddRule(descending, "Or", "hut", ">", v);
    descending.SetOrderBy("Value");
    EXPECT_EQ(Column(descending, "Value"), (std::vector<std::string>{"9", "4", "2"}));
}

// Without an index, Locate scans in view order. "Ge" as a partial key first matches GetGold, the
// fourth record.
TEST_F(RuleTableTest, LocateFindsPartialKeysWithAndWithoutAnIndex)
{
    AddSample();
    EXPECT_TRUE(table.Locate("Variable", Variant("Ge"), loPartialKey));
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "GetGold"); // first in natural order
    EXPECT_EQ(table.RecNo(), 4);
    // Without loPartialKey the whole value must match, so "Ge" finds nothing.
    EXPECT_FALSE(table.Locate("Variable", Variant("Ge"), 0));
    EXPECT_TRUE(table.Locate("Variable", Variant("LAKE"), loCaseInsensitive));
    EXPECT_EQ(table.RecNo(), 3);
    // Several key fields take a variant array with one value per field, in the order of the field
    // list.
    EXPECT_TRUE(table.Locate("RuleOperator;Value", VarArrayOf({Variant("Or"), Variant(10)}), 0));
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "GetGold");

    // With the Variable order active, RecNo counts positions in the sorted view. GetFood is first,
    // and river is fifth.
    table.SetOrderBy("Variable"); // binary search on the current index
    EXPECT_TRUE(table.Locate("Variable", Variant("Ge"), loPartialKey));
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "GetFood");
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Locate("Variable", Variant("river"), 0));
    EXPECT_EQ(table.RecNo(), 5);
    // A plain match is case-sensitive, so "Hut" misses "hut" until loCaseInsensitive is given.
    EXPECT_FALSE(table.Locate("Variable", Variant("Hut"), 0));
    EXPECT_TRUE(table.Locate("Variable", Variant("HUT"), loCaseInsensitive));
    EXPECT_THROW(table.Locate("Nope", Variant(1), 0), EDatabaseError);
}

// Each option set makes Locate build an "@ORDERBY_Value" index. Every present value must be found,
// whatever the sort direction or case option.
TEST_F(RuleTableTest, LocateThroughIndexesItMadeInEitherDirection)
{
    for (TMemDatasetOptions direction : {TMemDatasetOptions{AddIndexOnLocate},
                                         TMemDatasetOptions{AddIndexOnLocate | SetOrderByDescending},
                                         TMemDatasetOptions{AddIndexOnLocate | SetOrderByCaseInsensitive}}) {
        TMemDataSet t;
        DefineRuleFields(t);
        t.SetOptions(direction);
        t.Open();
        // Value 1 appears twice, so the index holds duplicate keys. Value 4 is absent, so its
        // Locate must fail.
        for (int v : {5, 1, 9, 3, 7, 1}) AddRule(t, "Or", 'v' + std::to_string(v), ">", v);
        for (int v : {1, 3, 5, 7, 9}) {
            ASSERT_TRUE(t.Locate("Value", Variant(v), 0)) << int(direction) << " " << v;
            EXPECT_EQ(t.FieldByName("Value")->AsInteger(), v);
        }
        EXPECT_FALSE(t.Locate("Value", Variant(4), 0));
        ASSERT_NE(t.Indexes().Find("@ORDERBY_Value"), nullptr);
        EXPECT_EQ(t.IndexName(), ""); // the view stays natural
        // The view stays in insertion order, so value 9, the third record added, reports RecNo 3.
        t.Locate("Value", Variant(9), 0);
        EXPECT_EQ(t.RecNo(), 3);
    }
}

// Lookup returns field values of the matching record while the cursor stays on the first record,
// "river".
TEST_F(RuleTableTest, LookupReadsAnotherRecordWithoutMoving)
{
    AddSample();
    table.First();
    EXPECT_EQ(table.Lookup("Variable", Variant("lake"), "Value").AsInt64(), 1);
    // Two result fields come back as a variant array indexed in the order they were listed.
    Variant both = table.Lookup("Variable", Variant("hut"), "RuleOperator;Operator");
    EXPECT_EQ(both[0].AsString(), "Or");
    EXPECT_EQ(both[1].AsString(), ">");
    // A key with no match gives a null variant rather than an error.
    EXPECT_TRUE(table.Lookup("Variable", Variant("none"), "Value").IsNull());
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "river");
}

// A lookup field takes its text from the names table by matching this table's Variable to the
// names Key.
TEST_F(RuleTableTest, LookupFieldsShowValuesOfAnotherTable)
{
    TMemDataSet names;
    names.FieldsDefinition().Add("Key", ftString, 32);
    names.FieldsDefinition().Add("Caption", ftString, 40);
    names.Open();
    names.AppendRecord({Variant("hut"), Variant("Huts nearby")});
    names.AppendRecord({Variant("river"), Variant("River tiles")});

    TMemDataSet rules;
    DefineRuleFields(rules);
    // The data fields are created explicitly, so the lookup field can be added next to them.
    rules.CreateField<TStringField>("RuleOperator", fkData, 3);
    rules.CreateField<TStringField>("Variable", fkData, 32);
    rules.CreateField<TStringField>("Operator", fkData, 1);
    rules.CreateField<TIntegerField>("Value");
    auto* caption = rules.CreateField<TStringField>("Caption", fkLookup, 40);
    caption->LookupDataSet = &names;
    caption->KeyFields = "Variable";
    caption->LookupKeyFields = "Key";
    caption->LookupResultField = "Caption";
    rules.Open();
    // The expected buffer size is checked as a fixed number once the lookup field is part of the
    // record.
    EXPECT_EQ(rules.RecordBufferSize(), 63 + 42);
    AddRule(rules, "And", "river", ">", 2);
    AddRule(rules, "Or", "lake", ">", 0);
    // "lake" has no entry in the names table, so its caption reads empty.
    EXPECT_EQ(Column(rules, "Caption"), (std::vector<std::string>{"River tiles", ""}));
    rules.First();
    rules.Edit();
    // Changing the key during an edit updates the caption at once, and Cancel brings back the
    // caption of the stored key.
    rules.FieldByName("Variable")->SetAsString("hut");
    EXPECT_EQ(caption->AsString(), "Huts nearby");
    rules.Cancel();
    EXPECT_EQ(caption->AsString(), "River tiles");
}

TEST_F(RuleTableTest, FilterShowsOnlyAcceptedRulesAndCountsThem)
{
    AddSample();
    int calls = 0;
    // The counter shows when the handler actually runs, not when it is installed.
    TFilterRecordEvent onlyOr = [&calls](TDataSet& d, bool& accept) {
        ++calls;
        accept = d.FieldByName("RuleOperator")->AsString() == "Or";
    };
    table.SetOnFilterRecordHandler(onlyOr);
    EXPECT_EQ(calls, 0); // not filtered yet
    table.SetFilteredValue(true);
    EXPECT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"hut", "GetGold"}));

    // Appended records go through the filter. Only "wines" passes, so the count rises from 2 to 3.
    AddRule(table, "Or", "wines", ">", 1);
    AddRule(table, "And", "tundra", "<", 1); // rejected by the filter: leaves the view
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"hut", "GetGold", "wines"}));

    // Editing a field that keeps the record accepted leaves it in view. Changing RuleOperator to
    // "And" makes the filter drop it after Post.
    table.Last();
    table.Edit();
    table.FieldByName("Value")->SetAsInteger(7);
    table.Post();
    EXPECT_EQ(table.FieldByName("Value")->AsInteger(), 7);
    table.Edit();
    table.FieldByName("RuleOperator")->SetAsString("And"); // no longer passes: leaves the view
    table.Post();
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"hut", "GetGold"}));

    // With ReleaseAutoIndexes set, switching the order drops the old order index but keeps the
    // filter. The two "Or" rules show sorted by Variable.
    table.SetOptions(table.Options() | ReleaseAutoIndexes);
    table.SetOrderBy("Variable"); // releasing order indexes keeps the filter view
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"GetGold", "hut"}));

    // Removing the handler shows all seven records, the sample five plus two appended, and resets
    // the filter index to -1.
    table.SetOnFilterRecordHandler(nullptr);
    EXPECT_EQ(table.RecordCount(), 7);
    EXPECT_EQ(table.Indexes().FilterIndex, -1);
}

TEST_F(RuleTableTest, FilterFollowsTheCurrentOrderAndSurvivesIndexChanges)
{
    AddSample();
    // The filter keeps insertion order until an order is set. Then the same accepted records
    // appear sorted by Value.
    table.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) { accept = d.FieldByName("Value")->AsInteger() > 0; });
    table.SetFilteredValue(true);
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"2", "1", "10", "30"}));
    table.SetOrderBy("Value");
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"1", "2", "10", "30"}));
    EXPECT_EQ(table.IndexName(), "@ORDERBY_Value");

    // A replaced handler filters the unfiltered view again.
    table.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) { accept = d.FieldByName("Value")->AsInteger() < 5; });
    // The "hut" rule with Value 0 was rejected by the first handler, yet it appears now. The whole
    // table is filtered again, not just the previous result.
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"0", "1", "2"}));
    table.SetFilteredValue(false);
    EXPECT_EQ(table.RecordCount(), 5);
}

// The handler and the Filtered flag set on a closed table are applied when it opens. Three of the
// five sample rules use ">".
TEST_F(RuleTableTest, FilterSetWhileClosedAppliesAtOpen)
{
    AddSample();
    table.Close();
    table.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) { accept = d.FieldByName("Operator")->AsString() == ">"; });
    table.SetFilteredValue(true);
    table.Open();
    EXPECT_EQ(table.RecordCount(), 3);
}

// An exception thrown by the filter handler goes to the application exception handler instead of
// escaping SetFilteredValue.
TEST_F(RuleTableTest, FilterHandlerErrorsGoToTheDefaultHandler)
{
    AddSample();
    std::vector<std::string> shown;
    SetApplicationExceptionHandler([&shown](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    // accept is set to false before the throw, so the failing "hut" record counts as rejected and
    // four remain.
    table.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) {
        accept = false;
        if (d.FieldByName("Variable")->AsString() == "hut") throw EDatabaseError("bad rule");
        accept = true;
    });
    table.SetFilteredValue(true);
    // The global handler is reset so later tests are not affected.
    SetApplicationExceptionHandler(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"bad rule"}));
    EXPECT_EQ(table.RecordCount(), 4);
}

// Both auto-increment fields share one counter. Each new record takes 1 and 2, then 3 and 4, in
// field order.
TEST_F(RuleTableTest, AutomaticNumbersAndCancelledInserts)
{
    TMemDataSet numbered;
    numbered.FieldsDefinition().Add("A", ftAutoInc);
    numbered.FieldsDefinition().Add("B", ftAutoInc);
    numbered.FieldsDefinition().Add("Name", ftString, 5);
    numbered.Open();
    numbered.Append();
    numbered.Post();
    numbered.Append();
    numbered.Post();
    EXPECT_EQ(Column(numbered, "A"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(Column(numbered, "B"), (std::vector<std::string>{"2", "4"}));
    // The third append takes 5 and 6. After Cancel the next append starts at 6, so only one of the
    // two numbers was returned.
    numbered.Append();
    EXPECT_EQ(numbered.FieldByName("A")->AsInteger(), 5);
    numbered.Cancel();
    numbered.Append();
    EXPECT_EQ(numbered.FieldByName("A")->AsInteger(), 6); // one number was taken back
    numbered.Cancel();
}

// Editing the first record from 256 to 512 moves it after 300 in the Value index, and the cursor
// follows it to RecNo 2.
TEST_F(RuleTableTest, EditOfAnIntegerMovesTheRecordInItsIndex)
{
    AddRule(table, "Or", "a", ">", 256);
    AddRule(table, "Or", "b", ">", 300);
    table.SetOrderBy("Value");
    table.First();
    table.Edit();
    table.FieldByName("Value")->SetAsInteger(512); // differs only after a zero byte
    table.Post();
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "a");
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Column(table, "Value"), (std::vector<std::string>{"300", "512"}));
}

// Insert places the new record before the current one, "hut", and the cursor stays on it at
// position 2.
TEST_F(RuleTableTest, InsertAndDeleteKeepTheNaturalOrder)
{
    AddSample();
    table.First();
    table.Next();
    table.Insert();
    table.FieldByName("Variable")->SetAsString("wines");
    table.Post();
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"river", "wines", "hut", "lake", "GetGold", "GetFood"}));
    table.First();
    // Deleting the first record moves the cursor to the record that follows, now "wines".
    table.Delete();
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "wines");
    table.EmptyTable();
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(table.Eof());
    // The saved form of an empty table still has a fixed size, checked here as a number.
    EXPECT_EQ(Saved(table).size(), 114u);
}

// MoveBy(2) from the first record lands on "lake". Its bookmark is four bytes long.
TEST_F(RuleTableTest, BookmarksAreViewPositions)
{
    AddSample();
    table.First();
    table.MoveBy(2);
    TBookmark mark = table.GetBookmark();
    ASSERT_EQ(mark.size(), 4u);
    EXPECT_EQ(table.CompareBookmarks(mark, mark), 0);
    // An empty bookmark sorts after any real one, and two empty bookmarks compare equal.
    EXPECT_EQ(table.CompareBookmarks(TBookmark{}, mark), 1);
    EXPECT_EQ(table.CompareBookmarks(mark, TBookmark{}), -1);
    EXPECT_EQ(table.CompareBookmarks(TBookmark{}, TBookmark{}), 0);
    EXPECT_TRUE(table.BookmarkValid(mark));
    table.Last();
    // GotoBookmark returns to "lake" from the last record, and SetRecNo(5) reaches the fifth
    // record in view order.
    table.GotoBookmark(mark);
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "lake");
    table.SetRecNo(5);
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "GetFood");
}

// After deleting the only record, the view is empty with both Bof and Eof set. First and Last on
// it leave RecNo at 0.
TEST_F(RuleTableTest, DeletingTheOnlyRecordLeavesAnEmptyView)
{
    AddRule(table, "Or", "hut", ">", 0);
    table.Delete();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof());
    EXPECT_TRUE(table.Eof());
    table.First();
    table.Last();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecNo(), 0);
}

// Open rejects a definition with an unsupported type. It names the field, leaves the table
// inactive and creates no fields.
TEST(MemDataSet, UnsupportedFieldTypeRefusesToOpen)
{
    TMemDataSet table;
    table.FieldsDefinition().Add("Id", ftInteger);
    table.FieldsDefinition().Add("Raw", ftVarBytes, 8);
    try {
        table.Open();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Raw' is of an unsupported type");
    }
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Fields().Count(), 0);
}

// A write stream is allowed only while the record is being edited or appended.
TEST(MemDataSet, BlobStreamsWriteOnlyWhileEditing)
{
    TMemDataSet table;
    table.FieldsDefinition().Add("Note", ftMemo);
    table.Open();
    table.Append();
    auto* note = static_cast<TBlobField*>(table.FieldByName("Note"));
    {
        // Seeking two bytes back from the end and writing "p!" overwrites "lo". The size stays 5
        // and the text becomes "help!".
        auto stream = table.CreateBlobStream(note, bmWrite);
        stream->WriteString("hello");
        stream->Seek(-2, TSeekOrigin::soEnd);
        stream->WriteString("p!");
        EXPECT_EQ(stream->Size(), 5);
    }
    table.Post();
    EXPECT_EQ(note->AsString(), "help!");

    // In browse state, and on a read-only field during Edit, creating a write stream throws. The
    // stored text is not touched.
    EXPECT_THROW(table.CreateBlobStream(note, bmWrite), EDatabaseError); // browsing
    table.Edit();
    note->ReadOnly = true;
    EXPECT_THROW(table.CreateBlobStream(note, bmWrite), EDatabaseError);
    note->ReadOnly = false;
    table.Post();
    EXPECT_EQ(note->AsString(), "help!"); // the refused write lost nothing

    // Cancel discards a blob change made through the field and restores the posted text.
    table.Edit();
    note->SetAsString("changed");
    table.Cancel();
    EXPECT_EQ(note->AsString(), "help!");

    // After seeking to offset 1, a read of up to 10 bytes returns the 4 bytes left.
    auto reader = table.CreateBlobStream(note, bmRead);
    char part[10];
    reader->Seek(1, TSeekOrigin::soBeginning);
    EXPECT_EQ(reader->Read(part, 10), 4);
}

// Close keeps the records by default. The table is emptied on close only with EmptyTableOnClose.
TEST(MemDataSet, RecordsSurviveCloseUnlessEmptyTableOnClose)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "Or", "hut", ">", 0);
    table.Close();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    table.SetOptions(table.Options() | EmptyTableOnClose);
    table.Close();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 0);
}

// With ReleaseAutoIndexes, each new order drops the previous automatic index. Deleting the current
// index also clears IndexName.
TEST(MemDataSet, ReleaseAutoIndexesKeepsOnlyTheCurrentOne)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.SetOptions(ReleaseAutoIndexes);
    table.Open();
    table.SetOrderBy("Value");
    table.SetOrderBy("Variable");
    ASSERT_EQ(table.Indexes().Count(), 1);
    EXPECT_EQ(table.Indexes()[0]->Name(), "@ORDERBY_Variable");
    table.DeleteIndex("@ORDERBY_Variable");
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(table.Indexes().Count(), 0);
}

// NewValue fails with error code 1, and the dataset stays in browse state.
TEST(MemDataSet, NewValueStateIsUnsupported)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "Or", "hut", ">", 0);
    EXPECT_EQ(ErrorCode([&] { table.FieldByName("Value")->NewValue(); }), 1);
    EXPECT_EQ(table.State(), dsBrowse);
}

// The data link asks for a three-row buffer window over a six-record table.
TEST(MemDataSet, GridSizedRingEditsInPlace)
{
    TMemDataSet table;
    DefineRuleFields(table);
    TDataSource source;
    struct Rows : TDataLink {} grid;
    grid.SetBufferCount(3);
    grid.SetDataSource(&source);
    source.SetDataSet(&table);
    table.Open();
    for (int v = 1; v <= 6; ++v) AddRule(table, "Or", 'v' + std::to_string(v), ">", v);
    // After moving to the fifth record, the cursor sits in the last row of the window, row 2.
    table.First();
    table.MoveBy(4);
    EXPECT_EQ(grid.ActiveRecord(), 2);
    // Insert keeps the window row at 2. The new record posts at position 5, before "v5".
    table.Insert();
    EXPECT_EQ(grid.ActiveRecord(), 2);
    table.FieldByName("Variable")->SetAsString("new");
    table.Post();
    EXPECT_EQ(table.RecNo(), 5);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"v1", "v2", "v3", "v4", "new", "v5", "v6"}));
}

} // namespace
