/*
 * Checks the data-set framework through ArrayDataSet, with RecordingLink standing in for a control
 * attached by a TDataSource. The fixture defines two fields in SetUp, before Open reads them; Fill
 * opens and appends rows, and Numbers walks the whole set. The tests cover the record-buffer ring
 * and its fetch counts, inserting, posting, cancelling and deleting, event order, bookmarks,
 * calculated and validated fields, native field values and their range errors, dates, BCD,
 * streams, variants, data-source notifications and filtering.
 */
#include "ArrayDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace platform::db;
using dbtest::ArrayDataSet;
using dbtest::RecordingLink;

namespace {

// A table of names and numbers; rows hold "Name" (string 10) and "N" (integer).
class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.FieldDefs().Add("Name", ftString, 10);
        ds.FieldDefs().Add("N", ftInteger);
    }
    // Row i gets Name "r<i>" and N = i; ending on First puts each test on record 1.
    void Fill(int count)
    {
        ds.Open();
        for (int i = 1; i <= count; ++i) ds.AppendRecord({Variant('r' + std::to_string(i)), Variant(i)});
        ds.First();
    }
    // Moves the cursor: afterwards the set stands at Eof on its last record.
    std::vector<int> Numbers()
    {
        std::vector<int> n;
        for (ds.First(); !ds.Eof(); ds.Next()) n.push_back(ds.FieldByName("N")->AsInteger());
        return n;
    }
    ArrayDataSet ds;
};

// With three buffers the link's ring holds at most three records around the current one.
TEST_F(DataSetTest, NavigatesThroughASmallBufferRing)
{
    TDataSource source;
    RecordingLink link;
    link.SetBufferCount(3);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    Fill(10);

    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(link.RecordCount(), 3);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 10);
    // At Eof the last record sits in the ring's last slot.
    EXPECT_EQ(link.ActiveRecord(), 2);

    ds.First();
    link.scrolled = 0;
    // From record 1, five steps reach record 6, which takes the ring's last slot with 4 and 5
    // above it.
    EXPECT_EQ(ds.MoveBy(5), 5);
    EXPECT_EQ(ds.RecNo(), 6);
    EXPECT_EQ(link.ActiveRecord(), 2);
    EXPECT_EQ(link.scrolled, 3); // the first row moved from record 1 to record 4
    // Record 2 lies above the ring of 4..6, so the ring scrolls to start at it and the active slot
    // becomes 0.
    EXPECT_EQ(ds.MoveBy(-4), -4);
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "r2");
    EXPECT_EQ(link.ActiveRecord(), 0);
    // Only one step back exists from record 2; MoveBy returns the distance actually moved and sets
    // Bof.
    EXPECT_EQ(ds.MoveBy(-5), -1);
    EXPECT_TRUE(ds.Bof());
    // From record 1 only nine steps exist; the failing tenth sets Eof.
    EXPECT_EQ(ds.MoveBy(100), 9);
    EXPECT_TRUE(ds.Eof());

    ds.Last();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 10);
    // From the last slot of 8, 9, 10 this lands in the middle slot without scrolling.
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 9);
    EXPECT_EQ(link.ActiveRecord(), 1);
}

// A move fetches only the records that enter the ring, and the ring keeps them in order,
// whether it holds a few records or, as a grid's does, all of them.
TEST_F(DataSetTest, NavigationFetchesOnlyTheRecordsEnteringTheRing)
{
    TDataSource source;
    RecordingLink link;
    link.SetBufferCount(5);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    Fill(1000);
    // Reads each ring slot by moving only the link's active record, then restores it, leaving the
    // data set's position where it was.
    auto shown = [&] {
        std::vector<int> n;
        const int active = link.ActiveRecord();
        for (int row = 0; row < link.RecordCount(); ++row) {
            link.SetActiveRecord(row);
            n.push_back(ds.FieldByName("N")->AsInteger());
        }
        link.SetActiveRecord(active);
        return n;
    };
    // Expected fetches for the step, ring contents top to bottom (empty meaning all 1000) and the
    // current N.
    struct Step {
        const char* what;
        std::function<void()> run;
        int fetches;
        std::vector<int> shown;
        int current;
    } steps[] = {
        {"First", [&] { ds.First(); }, 5, {1, 2, 3, 4, 5}, 1},
        {"MoveBy(10)", [&] { ds.MoveBy(10); }, 6, {7, 8, 9, 10, 11}, 11},
        {"MoveBy(-7)", [&] { ds.MoveBy(-7); }, 3, {4, 5, 6, 7, 8}, 4},
        {"Prior at the top", [&] { ds.MoveBy(-1); }, 1, {3, 4, 5, 6, 7}, 3},
        {"Last", [&] { ds.Last(); }, 5, {996, 997, 998, 999, 1000}, 1000},
        {"Prior inside", [&] { ds.Prior(); }, 0, {996, 997, 998, 999, 1000}, 999},
        {"every record in the ring", [&] { link.SetBufferCount(1002); }, 995, {}, 999},
        {"Last of all", [&] { ds.Last(); }, 1000, {}, 1000},
        {"Prior of all", [&] { ds.Prior(); }, 0, {}, 999},
        {"First of all", [&] { ds.First(); }, 1000, {}, 1},
    };
    std::vector<int> all(1000);
    for (int i = 0; i < 1000; ++i) all[static_cast<std::size_t>(i)] = i + 1;
    // E.g. MoveBy(10) from ring 1..5: the active slot walks to record 5 without fetching, then
    // records 6 to 11 are fetched one at a time and 6 scrolls out again, giving 6 fetches and ring
    // 7..11. Growing the ring to 1002 fetches only the 995 records not yet in it.
    for (auto& step : steps) {
        // Reset per step, so each count covers only that step's run.
        ds.fetches = 0;
        step.run();
        EXPECT_EQ(ds.fetches, step.fetches) << step.what;
        EXPECT_EQ(shown(), step.shown.empty() ? all : step.shown) << step.what;
        EXPECT_EQ(ds.FieldByName("N")->AsInteger(), step.current) << step.what;
    }
}

// With no rows RecordOfState gives no buffer while browsing, so fields read as null, and Delete is
// refused.
TEST_F(DataSetTest, EmptyDataSetIsAtBothEnds)
{
    ds.Open();
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.IsEmpty());
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName("N")->IsNull());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

// Insert stores the new row at the cursor, before the current record; Append stores it after the
// last, wherever the cursor was.
TEST_F(DataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd)
{
    TDataSource source;
    RecordingLink link;
    link.SetBufferCount(4);
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    Fill(5);

    ds.MoveBy(2); // on 3
    ds.Insert();
    ds.FieldByName("N")->SetAsInteger(30);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 30);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 30, 3, 4, 5}));

    ds.First();
    ds.Append();
    ds.FieldByName("N")->SetAsInteger(60);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 60);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 30, 3, 4, 5, 60}));

    // Inserting on the last row of a full ring.
    ds.Last();
    ds.Insert();
    ds.FieldByName("N")->SetAsInteger(55);
    ds.Post();
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 30, 3, 4, 5, 55, 60}));
}

// Cancelling an insert drops the unposted row and shows record 2 again; cancelling an edit
// restores the stored value.
TEST_F(DataSetTest, CancelDiscardsInsertsAndEdits)
{
    Fill(3);
    ds.Next();
    ds.Insert();
    ds.FieldByName("N")->SetAsInteger(99);
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 2);
    ds.Edit();
    ds.FieldByName("N")->SetAsInteger(20);
    EXPECT_TRUE(ds.Modified());
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 2);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3}));
}

// Leaving a modified edit posts it, so record 1 keeps 10; leaving an appended row that was never
// changed cancels it, so three rows remain.
TEST_F(DataSetTest, MovingAwayPostsAModifiedRecordAndCancelsAnUntouchedOne)
{
    Fill(3);
    ds.Edit();
    ds.FieldByName("N")->SetAsInteger(10);
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.Append(); // untouched: leaving it drops it
    ds.First();
    EXPECT_EQ(Numbers(), (std::vector<int>{10, 2, 3}));
}

// Deleting the middle record shows the one after it, deleting the last shows the new last, and
// deleting the only row empties the set.
TEST_F(DataSetTest, DeleteShowsTheNextRecordOrTheNewLast)
{
    Fill(3);
    ds.Next();
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 3);
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 1);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
}

// The log is cleared after Fill so only Insert and Post are recorded; Insert's scroll pair
// brackets OnNewRecord and AfterInsert.
TEST_F(DataSetTest, EventsArriveInOrder)
{
    std::vector<std::string> log;
    auto note = [&log](const char* name) { return [&log, name](TDataSet&) { log.push_back(name); }; };
    ds.BeforeInsert = note("BeforeInsert");
    ds.OnNewRecord = note("OnNewRecord");
    ds.AfterInsert = note("AfterInsert");
    ds.BeforePost = note("BeforePost");
    ds.AfterPost = note("AfterPost");
    ds.BeforeScroll = note("BeforeScroll");
    ds.AfterScroll = note("AfterScroll");
    Fill(1);
    log.clear();
    ds.Insert();
    ds.Post();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert",
                                             "AfterScroll", "BeforePost", "AfterPost"}));
}

// A bookmark is the row index stamped on each fetched record; MoveBy(4) from record 1 reaches
// record 5.
TEST_F(DataSetTest, BookmarksReturnToTheirRecord)
{
    Fill(8);
    ds.MoveBy(4);
    TBookmark mark = ds.GetBookmark();
    ds.First();
    ds.GotoBookmark(mark);
    EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 5);
    ds.Insert();
    EXPECT_TRUE(ds.GetBookmark().empty()); // no bookmark for an unposted row
    ds.Cancel();
}

// Fields created before Fill are persistent, so Open binds them instead of creating defaults;
// Twice lives in the calculated area after the data.
TEST_F(DataSetTest, CalculatedFieldsFollowTheRecordAndItsEdits)
{
    ds.CreateField<TStringField>("Name", fkData, 10);
    ds.CreateField<TIntegerField>("N");
    auto* twice = ds.CreateField<TIntegerField>("Twice", fkCalculated);
    int calls = 0;
    ds.OnCalcFields = [&](TDataSet& d) {
        ++calls;
        if (!d.FieldByName("N")->IsNull()) d.FieldByName("Twice")->SetAsInteger(2 * d.FieldByName("N")->AsInteger());
    };
    Fill(3);
    EXPECT_EQ(twice->AsInteger(), 2);
    ds.Next();
    EXPECT_EQ(twice->AsInteger(), 4);
    ds.Edit();
    // With AutoCalcFields on, each field change during the edit recomputes: 21 gives 42.
    ds.FieldByName("N")->SetAsInteger(21);
    EXPECT_EQ(twice->AsInteger(), 42);

    // Turned off, field changes no longer call OnCalcFields, but Post still recomputes, so 5 gives
    // 10.
    ds.AutoCalcFields = false;
    int before = calls;
    ds.FieldByName("N")->SetAsInteger(5);
    EXPECT_EQ(calls, before);
    ds.Post();
    EXPECT_EQ(twice->AsInteger(), 10);
    EXPECT_THROW(ds.FieldByName("Twice")->SetAsInteger(1), EDatabaseError); // browsing
}

// A float N against an integer definition makes Open fail, and the set stays closed.
TEST_F(DataSetTest, PersistentFieldsMustMatchTheDefinitions)
{
    ds.CreateField<TFloatField>("N");
    EXPECT_THROW(ds.Open(), EDatabaseError);
    EXPECT_FALSE(ds.Active());
}

// OnValidate sees each new value before it is stored and refuses it by raising.
TEST_F(DataSetTest, ValidationRulesOfFields)
{
    Fill(1);
    TField* n = ds.FieldByName("N");
    TField* name = ds.FieldByName("Name");
    int seen = 0;
    n->OnValidate = [&](TField& f) {
        seen = f.AsInteger();
        if (seen < 0) throw EDatabaseError("negative");
    };
    ds.Edit();
    n->SetAsString("42");
    EXPECT_EQ(seen, 42);
    EXPECT_THROW(n->SetAsInteger(-1), EDatabaseError);
    EXPECT_EQ(n->AsInteger(), 42); // a refused value is not stored
    EXPECT_THROW(n->SetAsString("4x"), EConvertError);
    // A string field keeps only as many characters as its size, ten here.
    name->SetAsString("longer than ten");
    EXPECT_EQ(name->AsString(), "longer tha");
    name->Clear();
    EXPECT_TRUE(name->IsNull());
    ds.Post();

    // Name was cleared and posted above, so once it is required the next Post fails until it gets
    // a value.
    name->Required = true;
    ds.Edit();
    EXPECT_THROW(ds.Post(), EDatabaseError);
    name->SetAsString("x");
    ds.Post();
    n->ReadOnly = true;
    ds.Edit();
    EXPECT_THROW(n->SetAsInteger(1), EDatabaseError);
    ds.Cancel();
}

// Each value goes in as text and comes back as text through the field's native storage, sometimes
// normalized, as true to True.
TEST(FieldValues, NativeRepresentationsRoundTrip)
{
    ArrayDataSet ds;
    ds.FieldDefs().Add("S", ftSmallint);
    ds.FieldDefs().Add("W", ftWord);
    ds.FieldDefs().Add("B", ftBoolean);
    ds.FieldDefs().Add("F", ftFloat);
    ds.FieldDefs().Add("C", ftBCD);
    ds.FieldDefs().Add("D", ftDate);
    ds.FieldDefs().Add("T", ftTime);
    ds.FieldDefs().Add("DT", ftDateTime);
    ds.FieldDefs().Add("Y", ftBytes, 4);
    ds.Open();
    ds.Append();
    struct Case {
        const char* field;
        const char* text;
        const char* expected;
    } cases[] = {
        {"S", "-32768", "-32768"},       {"W", "65535", "65535"},
        {"B", "true", "True"},           {"F", "2.5", "2.5"},
        {"C", "-12.3456", "-12.3456"},   {"C", "1234567.5", "1234567.5"},
        {"D", "2005-03-01", "2005-03-01"}, {"T", "13:45:10", "13:45:10"},
        {"DT", "1999-12-31 23:59:58", "1999-12-31 23:59:58"},
    };
    for (const auto& c : cases) {
        ds.FieldByName(c.field)->SetAsString(c.text);
        EXPECT_EQ(ds.FieldByName(c.field)->AsString(), std::string(c.expected)) << c.field;
    }
    // A bytes field of size 4 pads shorter input with zero bytes.
    ds.FieldByName("Y")->SetAsString("ab");
    EXPECT_EQ(ds.FieldByName("Y")->AsString(), std::string("ab\0\0", 4));
    // Values outside a field's native range, unparsable text and impossible dates are all refused.
    EXPECT_THROW(ds.FieldByName("S")->SetAsInteger(32768), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("W")->SetAsInteger(-1), EDatabaseError);
    EXPECT_THROW(ds.FieldByName("B")->SetAsString("maybe"), EConvertError);
    EXPECT_THROW(ds.FieldByName("D")->SetAsString("2005-02-30"), EConvertError);

    std::int16_t raw = 0;
    ds.FieldByName("B")->SetAsBoolean(true);
    ASSERT_TRUE(ds.FieldByName("B")->GetData(&raw));
    EXPECT_NE(raw, 0);
    std::int32_t day = 0;
    ds.FieldByName("D")->SetAsDateTime(0); // 1899-12-30
    ds.FieldByName("D")->GetData(&day);
    EXPECT_EQ(day, 693594);
    ds.Cancel();
}

// Doubles that no integer field, date or time can hold: each conversion raises instead of
// casting out of range (which the sanitizer build reports as undefined).
TEST(FieldValues, FloatsOutOfRangeRaiseConversionErrors)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ArrayDataSet ds;
    ds.FieldDefs().Add("DT", ftDateTime);
    ds.FieldDefs().Add("D", ftDate);
    ds.FieldDefs().Add("T", ftTime);
    ds.FieldDefs().Add("I", ftInteger);
    ds.FieldDefs().Add("S", ftSmallint);
    ds.FieldDefs().Add("F", ftFloat);
    ds.Open();
    ds.Append();
    // A date-time field whose stored milliseconds came from a damaged file.
    auto storedDateTime = [&](double msecs) {
        ds.FieldByName("DT")->SetData(&msecs);
        return ds.FieldByName("DT")->AsString();
    };
    auto setFloat = [&](const char* field, double value) { ds.FieldByName(field)->SetAsFloat(value); };
    // Stores a float and reads it back as an integer, testing the read conversion rather than the
    // set.
    auto readInteger = [&](double value) {
        ds.FieldByName("F")->SetAsFloat(value);
        return ds.FieldByName("F")->AsInteger();
    };
    enum Outcome { Converts, ConvertError, DatabaseError, VariantError };
    struct Case {
        const char* what;
        std::function<void()> run;
        Outcome outcome;
    } cases[] = {
        {"stored date-time of 1e300 ms", [&] { storedDateTime(1e300); }, ConvertError},
        {"stored date-time of -1e300 ms", [&] { storedDateTime(-1e300); }, ConvertError},
        {"stored date-time NaN", [&] { storedDateTime(nan); }, ConvertError},
        {"stored date-time infinite", [&] { storedDateTime(-inf); }, ConvertError},
        {"stored date-time of 2e9 days", [&] { storedDateTime(2e9 * kMSecsPerDay); }, Converts},
        {"date-time set to 1e12 days", [&] { setFloat("DT", 1e12); }, ConvertError},
        {"date-time set to NaN", [&] { setFloat("DT", nan); }, ConvertError},
        {"date set to -1e10 days", [&] { setFloat("D", -1e10); }, ConvertError},
        {"time set to infinity", [&] { setFloat("T", inf); }, ConvertError},
        {"date-time set to 9999-12-31 23:59:59", [&] { setFloat("DT", 2958465.99998843); }, Converts},
        {"integer set to 3e9", [&] { setFloat("I", 3e9); }, DatabaseError},
        {"integer set to NaN", [&] { setFloat("I", nan); }, DatabaseError},
        {"smallint set to 40000", [&] { setFloat("S", 40000); }, DatabaseError},
        {"float 1e10 read as integer", [&] { readInteger(1e10); }, ConvertError},
        {"float NaN read as integer", [&] { readInteger(nan); }, ConvertError},
        {"float -2147483648.4 read as integer", [&] { readInteger(-2147483648.4); }, Converts},
        {"currency of 1e300", [] { TCurrency::FromDouble(1e300); }, ConvertError},
        {"variant 1e19 as a 64-bit integer", [] { Variant(1e19).AsInt64(); }, VariantError},
    };
    for (const auto& c : cases) {
        switch (c.outcome) {
        case Converts: EXPECT_NO_THROW(c.run()) << c.what; break;
        case ConvertError: EXPECT_THROW(c.run(), EConvertError) << c.what; break;
        case DatabaseError: EXPECT_THROW(c.run(), EDatabaseError) << c.what; break;
        case VariantError: EXPECT_THROW(c.run(), EVariantError) << c.what; break;
        }
    }
    // 2e9 days of stored milliseconds still converts, printing a seven-digit year.
    EXPECT_EQ(storedDateTime(2e9 * kMSecsPerDay), "5475815-01-06 00:00:00");
    setFloat("DT", 2958465.99998843);
    EXPECT_EQ(ds.FieldByName("DT")->AsString(), "9999-12-31 23:59:59");
    ds.Cancel();
}

// EncodeDate counts days from 1899-12-30, so 2000-01-01 is 36526 and earlier dates are negative.
TEST(Values, DatesAndBcd)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
    EXPECT_EQ(EncodeDate(1, 1, 1), 1 - kDateDelta);
    EXPECT_EQ(DateTimeToTimeStamp(EncodeDate(1, 1, 1)).Date, 1);
    int y, m, d;
    // -1.5 falls on day -1, 1899-12-29: a negative value's day is its integer part, not its floor,
    // which would give the 28th.
    DecodeDate(-1.5, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);

    // Currency keeps values scaled by 10000; each one, down to one near the int64 minimum,
    // round-trips through BCD.
    for (std::int64_t scaled : {0LL, 1LL, -1LL, 123456789LL, -9000000000000000000LL}) {
        TBcd bcd = CurrToBcd(TCurrency{scaled});
        EXPECT_EQ(BcdToCurr(bcd).scaled, scaled);
    }
    TBcd bad = CurrToBcd(TCurrency{10000});
    // A nibble of 10 is not a decimal digit, so the conversion raises.
    bad.Fraction[0] = 0xA0;
    EXPECT_THROW(BcdToCurr(bad), EConvertError);
    // Digits 1, 2 and 5 are packed two per byte with Precision 3 and two places; the currency
    // result is scaled by 10000.
    TBcd twoPlaces{};
    twoPlaces.Precision = 3;
    twoPlaces.SignSpecialPlaces = 0x80 | 2; // -1.25
    twoPlaces.Fraction[0] = 0x12;
    twoPlaces.Fraction[1] = 0x50;
    EXPECT_EQ(BcdToCurr(twoPlaces).scaled, -12500);
}

// Reading past the end raises; writing at the end grows the stream. Opening or creating under a
// missing directory raises distinct errors.
TEST(Streams, MemoryAndFileStreams)
{
    TMemoryStream m;
    m.WriteString("hello");
    m.Seek(1, TSeekOrigin::soBeginning);
    char two[2];
    m.ReadBuffer(two, 2);
    EXPECT_EQ(std::string(two, 2), "el");
    EXPECT_THROW(m.ReadBuffer(two, 3), EReadError);
    m.SetPosition(5);
    m.WriteString("!");
    EXPECT_EQ(m.Size(), 6);

    EXPECT_THROW(TFileStream("/nonexistent/dir/file", fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream("/nonexistent/dir/file", fmCreate), EFCreateError);
}

// An empty Variant has no string form, and indexing past the array's two elements raises.
TEST(Variants, ConversionsAndArrays)
{
    EXPECT_EQ(Variant("12").AsInt64(), 12);
    EXPECT_EQ(Variant(2.5).AsString(), "2.5");
    EXPECT_THROW(Variant().AsString(), EVariantError);
    EXPECT_THROW(Variant("x").AsInt64(), EConvertError);
    Variant pair = VarArrayOf({Variant("a"), Variant(1)});
    EXPECT_EQ(pair.Count(), 2u);
    EXPECT_EQ(pair[1].AsInt64(), 1);
    EXPECT_THROW(pair[2], EVariantError);
}

// The link logs "active" when the filled set opens, and a field set during an edit reaches it as
// one field change. DisableControls holds back data-change notifications; EnableControls then
// sends a single one for all the moves made meanwhile.
TEST_F(DataSetTest, DataSourcesTellControlsAboutStateAndData)
{
    TDataSource source;
    RecordingLink link;
    link.SetDataSource(&source);
    source.SetDataSet(&ds);
    std::vector<std::string> states;
    int changes = 0;
    source.OnStateChange = [&](TDataSource& s) { states.push_back(std::to_string(s.State())); };
    source.OnDataChange = [&](TDataSource&, TField*) { ++changes; };
    Fill(2);
    EXPECT_EQ(link.log.front(), "active");

    ds.Edit();
    EXPECT_TRUE(link.Editing());
    link.log.clear();
    ds.FieldByName("N")->SetAsInteger(5);
    EXPECT_EQ(link.log, (std::vector<std::string>{"field N"}));
    ds.Post();
    EXPECT_FALSE(link.Editing());

    ds.DisableControls();
    changes = 0;
    ds.Next();
    ds.Prior();
    EXPECT_EQ(changes, 0);
    ds.EnableControls();
    EXPECT_EQ(changes, 1);

    // A disabled source leaves its link inactive even while the data set is open.
    source.SetEnabled(false);
    EXPECT_FALSE(link.Active());
    source.SetEnabled(true);
    ds.Close();
    EXPECT_EQ(link.log.back(), "inactive");
    EXPECT_EQ(source.State(), dsInactive);
}

// The handler runs inside ArrayDataSet::Accepts on a copy of each row, so N is read from the row
// under test; turning the filter off shows every row again.
TEST_F(DataSetTest, FilteringHidesRecordsFromNavigation)
{
    Fill(6);
    ds.SetOnFilterRecordHandler([](TDataSet& d, bool& accept) { accept = d.FieldByName("N")->AsInteger() % 2 == 0; });
    ds.SetFilteredValue(true);
    EXPECT_EQ(Numbers(), (std::vector<int>{2, 4, 6}));
    ds.SetFilteredValue(false);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// On record 2, InsertRecord puts the row before it, posts it and leaves the set browsing on the
// new row.
TEST_F(DataSetTest, InsertRecordAddsAWholeRecord)
{
    Fill(2);
    ds.Last();
    ds.InsertRecord({Variant("mid"), Variant(15)});
    EXPECT_EQ(ds.FieldByName("Name")->AsString(), "mid");
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 15, 2}));
    EXPECT_EQ(ds.State(), dsBrowse);
}

} // namespace
