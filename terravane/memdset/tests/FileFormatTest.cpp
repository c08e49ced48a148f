// The rule-set data file, checked against byte images written out by hand from the format.
#include "RuleTable.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace memtest;

namespace {

const std::string kRuleHeader = "[INFO]\rVersion=2\r[FIELD]\r"
                                "RuleOperator;1;3;0\rVariable;1;32;0\rOperator;1;1;0\rValue;3;0;0\r"
                                "[INDEX]\r[DATA]\r";

// One rule record image: RuleOperator in 5 bytes, Variable in 34, Operator in 3, Value in 5,
// then record number, bookmark flag (0), seven unused bytes and the bookmark.
std::string RuleImage(const std::string& ruleOp, const std::string& variable, const std::string& op, char value,
                      char number)
{
    return ruleOp + Z(4 - ruleOp.size()) + "\x01" + variable + Z(33 - variable.size()) + "\x01" + op +
           Z(2 - op.size()) + (op.empty() ? Z(1) : "\x01") + std::string(1, value) + Z(3) + "\x01" +
           std::string(1, number) + Z(3) + Z(1) + Z(7) + std::string(1, number) + Z(3);
}

const std::string kTwoRules = kRuleHeader + "\x02" + Z(3) + RuleImage("And", "domination limit", ">", 100, 1) +
                              RuleImage("Or", "hut", ">", 0, 2) + "\r[BLOB]\r";

TEST(RuleSetFile, TwoRulesSaveTo240HandWrittenBytesAndLoadBack)
{
    ASSERT_EQ(kTwoRules.size(), 240u);
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "And", "domination limit", ">", 100);
    AddRule(table, "Or", "hut", ">", 0);
    EXPECT_EQ(table.RecordDataSize(), 47);
    EXPECT_EQ(table.RecordBufferSize(), 63);
    EXPECT_EQ(Saved(table), kTwoRules);

    TMemDataSet loaded;
    Load(loaded, kTwoRules);
    ASSERT_TRUE(loaded.Active());
    EXPECT_EQ(loaded.RecordCount(), 2);
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"domination limit", "hut"}));
    EXPECT_EQ(Column(loaded, "RuleOperator"), (std::vector<std::string>{"And", "Or"}));
    EXPECT_EQ(Column(loaded, "Value"), (std::vector<std::string>{"100", "0"}));
    EXPECT_EQ(Saved(loaded), kTwoRules);
}

TEST(RuleSetFile, NullFieldHasZeroNotNullByte)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "Or", "river", "", 2);
    EXPECT_TRUE(table.FieldByName("Operator")->IsNull());
    const std::string expected = kRuleHeader + "\x01" + Z(3) + RuleImage("Or", "river", "", 2, 1) + "\r[BLOB]\r";
    EXPECT_EQ(Saved(table), expected);
    EXPECT_EQ(expected[106 + 5 + 34 + 2], '\0'); // last byte of the Operator slot
}

TEST(RuleSetFile, CrLfLinesLoadLikeCrLines)
{
    std::string crlf;
    const std::string header = kRuleHeader;
    for (char c : header) {
        crlf += c;
        if (c == '\r') crlf += '\n';
    }
    // Ten records make the count's first byte a line feed; it must survive.
    crlf += std::string("\x0a") + Z(3);
    std::string records;
    for (char n = 1; n <= 10; ++n) records += RuleImage("Or", "hut", ">", n, n);
    crlf += records + "\r\n[BLOB]\r\n";

    TMemDataSet table;
    Load(table, crlf);
    EXPECT_EQ(table.RecordCount(), 10);
    EXPECT_EQ(table.FieldDefs().Count(), 4);
    EXPECT_EQ(table.FieldByName("Variable")->AsString(), "hut");

    TMemDataSet plain;
    Load(plain, kRuleHeader + std::string("\x0a") + Z(3) + records + "\r[BLOB]\r");
    EXPECT_EQ(plain.RecordCount(), 10);
    EXPECT_EQ(Column(plain, "Value"), Column(table, "Value"));
}

TEST(RuleSetFile, VersionOneHasNoCountAndKeepsCompleteRecords)
{
    std::string v1 = "[INFO]\rVersion=1\r[FIELD]\rRuleOperator;1;3;0\rVariable;1;32;0\rOperator;1;1;0\rValue;3;0;0\r"
                     "[INDEX]\r[DATA]\r" +
                     RuleImage("And", "lake", "=", 1, 1) + RuleImage("Or", "wines", "<", 3, 2) +
                     RuleImage("Or", "gold", ">", 5, 3).substr(0, 40);
    TMemDataSet table;
    Load(table, v1);
    EXPECT_EQ(Column(table, "Variable"), (std::vector<std::string>{"lake", "wines"}));
}

TEST(RuleSetFile, TruncatedDataKeepsOnlyCompleteRecords)
{
    std::string cut = kRuleHeader + "\x03" + Z(3) + RuleImage("And", "lake", "=", 1, 1) +
                      RuleImage("Or", "wines", "<", 3, 2) + RuleImage("Or", "gold", ">", 5, 3).substr(0, 62);
    TMemDataSet table;
    Load(table, cut);
    EXPECT_EQ(table.RecordCount(), 2);
}

// Fields Id (integer) and Data (blob): slots of 5 and 1 bytes, one blob reference, so a
// 26-byte record; the blob part holds each value's length and bytes.
const std::string kBlobHeader = "[INFO]\rVersion=2\r[FIELD]\rId;3;0;0\rData;15;0;0\r[INDEX]\r[DATA]\r";
std::string BlobImage(char id, char number)
{
    return std::string(1, id) + Z(3) + "\x01" + Z(1) + Z(4) + std::string(1, number) + Z(3) + Z(8) +
           std::string(1, number) + Z(3);
}
const std::string kTwoBlobs = kBlobHeader + "\x02" + Z(3) + BlobImage(7, 1) + BlobImage(3, 2) + "\r[BLOB]\r" +
                              "\x05" + Z(3) + "seven" + Z(4);

// The table keeps what a cut, miscounted or damaged file still holds, and says what it lacked or
// what is not where the table puts it, so that a caller that needs the file as it was written can
// refuse it; a whole file, in either line ending or of the first version (ended by its [BLOB]
// line), lacks nothing.
TEST(RuleSetFile, ALoadSaysWhatTheFileLacked)
{
    const std::string records = RuleImage("And", "lake", "=", 1, 1) + RuleImage("Or", "wines", "<", 3, 2);
    const std::string blobRecords = kBlobHeader + "\x02" + Z(3) + BlobImage(7, 1) + BlobImage(3, 2);
    const std::string crlfHeader = "[INFO]\r\nVersion=2\r\n[FIELD]\r\nRuleOperator;1;3;0\r\nVariable;1;32;0\r\n"
                                   "Operator;1;1;0\r\nValue;3;0;0\r\n[INDEX]\r\n[DATA]\r\n";
    const std::string firstVersion = "[INFO]\rVersion=1\r" + kRuleHeader.substr(17);
    const std::string lostByte = records.substr(0, 70) + records.substr(71); // in the second record
    struct Case {
        const char* what;
        std::string bytes;
        TMemLoadDefect defect;
        std::int64_t expected, found;
        int kept; // records; -1: the table stays closed
    } cases[] = {
        {"whole", kTwoRules, TMemLoadDefect::None, 0, 0, 2},
        {"whole, CR LF", crlfHeader + "\x02" + Z(3) + records + "\r\n[BLOB]\r\n", TMemLoadDefect::None, 0, 0, 2},
        {"first version", firstVersion + records + "\r[BLOB]\r", TMemLoadDefect::None, 0, 0, 2},
        {"first version, CR LF", "[INFO]\r\nVersion=1" + crlfHeader.substr(17) + records + "\r\n[BLOB]\r\n",
         TMemLoadDefect::None, 0, 0, 2},
        // Without a count, only the [BLOB] line shows that no record was cut off the end.
        {"first version, a record cut", firstVersion + records + records.substr(0, 9), TMemLoadDefect::BlobLineMissing,
         -1, 0, 2},
        {"first version, cut after a record", firstVersion + records, TMemLoadDefect::BlobLineMissing, -1, 0, 2},
        {"first version, bytes before [BLOB]", firstVersion + records + "xyz\r[BLOB]\r",
         TMemLoadDefect::BytesBeforeBlobLine, 0, 3, 2},
        {"no [DATA]", kRuleHeader.substr(0, kRuleHeader.size() - 7), TMemLoadDefect::NoDataSection, 0, 0, -1},
        {"text", "These are no rules.\nNone at all.\n", TMemLoadDefect::NoDataSection, 0, 0, -1},
        {"cut after [DATA]", kRuleHeader, TMemLoadDefect::CountCut, 0, 0, 0},
        {"cut inside the count", kRuleHeader + "\x02" + Z(2), TMemLoadDefect::CountCut, 0, 0, 0},
        {"negative count", kRuleHeader + "\xfe\xff\xff\xff" + records + "\r[BLOB]\r", TMemLoadDefect::CountNegative, -2, 0, 0},
        {"one record of three", kRuleHeader + "\x03" + Z(3) + records.substr(0, 100), TMemLoadDefect::RecordsMissing, 3, 1, 1},
        {"two records of three", kRuleHeader + "\x03" + Z(3) + records + "\r[BLOB]\r", TMemLoadDefect::RecordsMissing, 3, 2, 2},
        {"rules without their [BLOB] line", kRuleHeader + "\x02" + Z(3) + records, TMemLoadDefect::BlobLineMissing, 2, 0, 2},
        {"cut inside the [BLOB] line", kRuleHeader + "\x02" + Z(3) + records + "\r[BL", TMemLoadDefect::BlobLineMissing,
         2, 0, 2},
        // A count lowered by damage: the records it leaves out lie before the [BLOB] line.
        {"a count of 1 over 2 records", kRuleHeader + "\x01" + Z(3) + records + "\r[BLOB]\r",
         TMemLoadDefect::BytesBeyondCount, 1, 63, 1},
        {"a count of 0 over 2 records", kRuleHeader + Z(4) + records + "\r[BLOB]\r", TMemLoadDefect::BytesBeyondCount, 0, 126, 0},
        {"a count of 1 over 2 records, no [BLOB]", kRuleHeader + "\x01" + Z(3) + records,
         TMemLoadDefect::BytesBeyondCount, 1, 63, 1},
        {"a count of 1 over 2 records, CR LF", crlfHeader + "\x01" + Z(3) + records + "\r\n[BLOB]\r\n",
         TMemLoadDefect::BytesBeyondCount, 1, 63, 1},
        {"a count of 1 over 1.5 records", kRuleHeader + "\x01" + Z(3) + records.substr(0, 90) + "\r[BLOB]\r",
         TMemLoadDefect::BytesBeyondCount, 1, 27, 1},
        {"empty lines before [BLOB]", kRuleHeader + "\x02" + Z(3) + records + "\r\r\r[BLOB]\r",
         TMemLoadDefect::BytesBeyondCount, 2, 2, 2},
        // A byte lost inside the records: the last one swallows the line end before [BLOB].
        {"a byte lost in a record", kRuleHeader + "\x02" + Z(3) + lostByte + "\r[BLOB]\r", TMemLoadDefect::RecordsOverrun,
         0, 1, 2},
        {"a byte lost in a record, CR LF", crlfHeader + "\x02" + Z(3) + lostByte + "\r\n[BLOB]\r\n",
         TMemLoadDefect::RecordsOverrun, 0, 1, 2},
        {"first version, a byte lost in a record", firstVersion + lostByte + "\r[BLOB]\r", TMemLoadDefect::RecordsOverrun,
         0, 1, 2},
        {"three bytes lost in a record", kRuleHeader + "\x02" + Z(3) + records.substr(3) + "\r[BLOB]\r\r\r\r",
         TMemLoadDefect::RecordsOverrun, 0, 3, 2},
        {"the line end before [BLOB] lost", kRuleHeader + "\x02" + Z(3) + records + "[BLOB]\r",
         TMemLoadDefect::BlobLineDamaged, 0, 0, 2},
        {"the line end before [BLOB] changed", kRuleHeader + "\x02" + Z(3) + records + "\x0c[BLOB]\r",
         TMemLoadDefect::BlobLineDamaged, 0, 0, 2},
        {"[BLOB] changed", kRuleHeader + "\x02" + Z(3) + records + "\r[BLOC]\r", TMemLoadDefect::BlobLineDamaged, 0, 0, 2},
        {"the line end after [BLOB] lost", kRuleHeader + "\x02" + Z(3) + records + "\r[BLOB]",
         TMemLoadDefect::BlobLineMissing, 2, 0, 2},
        {"a line feed missing before [BLOB], CR LF", crlfHeader + "\x02" + Z(3) + records + "\r[BLOB]\r\n",
         TMemLoadDefect::BlobLineDamaged, 0, 0, 2},
        {"bytes after [BLOB]", kTwoRules + "more", TMemLoadDefect::BytesAfterBlobs, 0, 4, 2},
        {"bytes after the blob values", kTwoBlobs + "xy", TMemLoadDefect::BytesAfterBlobs, 0, 2, 2},
        {"blobs without their [BLOB] section", blobRecords, TMemLoadDefect::BlobLineMissing, 2, 0, 2},
        {"a blob value cut", kTwoBlobs.substr(0, kTwoBlobs.size() - 5), TMemLoadDefect::BlobsCut, 0, 0, 2},
        // A header other than the table writes: the first line lost a byte, so the file reads as
        // one of the first version whose first record begins with the count.
        {"the first byte lost", kTwoRules.substr(1), TMemLoadDefect::HeaderDamaged, 0, 1, 2},
        {"version 0", "[INFO]\rVersion=0\r" + kTwoRules.substr(17), TMemLoadDefect::HeaderDamaged, 0, 2, 2},
        {"the line end after the version changed", "[INFO]\rVersion=2\x0c" + kTwoRules.substr(17),
         TMemLoadDefect::HeaderDamaged, 0, 2, 2},
        {"a size that is no number", "[INFO]\rVersion=2\r[FIELD]\rRuleOperator;1;s;0" + kTwoRules.substr(43),
         TMemLoadDefect::HeaderDamaged, 0, 4, 2},
        {"a line feed after one line alone", "[INFO]\rVersion=2\r\n" + kTwoRules.substr(17), TMemLoadDefect::HeaderDamaged,
         0, 2, 2},
        {"CR LF but one line", crlfHeader.substr(0, 40) + crlfHeader.substr(41) + "\x02" + Z(3) + records +
                                   "\r\n[BLOB]\r\n",
         TMemLoadDefect::HeaderDamaged, 0, 4, 2},
    };
    for (const auto& c : cases) {
        TMemDataSet table;
        Load(table, c.bytes);
        EXPECT_EQ(table.LastLoadCheck().Defect, c.defect) << c.what;
        EXPECT_EQ(table.LastLoadCheck().Expected, c.expected) << c.what;
        EXPECT_EQ(table.LastLoadCheck().Found, c.found) << c.what;
        EXPECT_EQ(table.Active() ? table.RecordCount() : -1, c.kept) << c.what;
        // A later whole load says it is whole.
        table.Close();
        Load(table, kTwoRules);
        EXPECT_EQ(table.LastLoadCheck().Defect, TMemLoadDefect::None) << c.what;
    }
}

// The header as the table writes it, in either line ending and of either version, and where it
// first differs: the line, and what it should be.
TEST(RuleSetFile, TheHeaderIsReadAsTheTableWritesIt)
{
    const TMemDataFileHeader cr = TCustomMemDataSet::ReadDataFileHeader(kTwoRules);
    EXPECT_TRUE(cr.Whole);
    EXPECT_EQ(cr.Version, 2);
    EXPECT_FALSE(cr.LineFeeds);
    EXPECT_EQ(cr.FieldLines,
              (std::vector<std::string>{"RuleOperator;1;3;0", "Variable;1;32;0", "Operator;1;1;0", "Value;3;0;0"}));
    EXPECT_TRUE(cr.IndexLines.empty());
    const TMemDataFileHeader crlf =
        TCustomMemDataSet::ReadDataFileHeader("[INFO]\r\nVersion=1\r\n[FIELD]\r\nA;3;0;1\r\n[INDEX]\r\nI;A;B;4\r\n"
                                              "X;;0\r\n[DATA]\r\n");
    EXPECT_TRUE(crlf.Whole);
    EXPECT_EQ(crlf.Version, 1);
    EXPECT_TRUE(crlf.LineFeeds);
    EXPECT_EQ(crlf.FieldLines, std::vector<std::string>{"A;3;0;1"});
    EXPECT_EQ(crlf.IndexLines, (std::vector<std::string>{"I;A;B;4", "X;;0"}));
    // The count after [DATA] may begin with a line feed.
    EXPECT_TRUE(TCustomMemDataSet::ReadDataFileHeader(kRuleHeader + "\x0a" + Z(3)).Whole);

    const std::string head = "[INFO]\rVersion=2\r[FIELD]\r";
    struct Case {
        std::string bytes;
        int line;
        const char* wanted;
    } cases[] = {
        {"INFO]\rVersion=2\r", 1, "is not \"[INFO]\""},
        {"[INFO]\rVersion=3\r", 2, "is not \"Version=2\" or \"Version=1\""},
        {"[INFO]\rVersion=2\r[FIELD\r", 3, "is not \"[FIELD]\""},
        {head + "A;3;0;2\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "A;03;0;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "A;3;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + ";3;0;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "A;3;0;0;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "A;3;4294967296;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "[INDEX]x;1;1;0\r", 4, "is neither a field definition nor \"[INDEX]\""},
        {head + "[INDEX]\rI;A;256\r", 5, "is neither an index definition nor \"[DATA]\""},
        {head + "[INDEX]\rI;A\r", 5, "is neither an index definition nor \"[DATA]\""},
        {head + "[INDEX]\r[DATA]x\r", 5, "is neither an index definition nor \"[DATA]\""},
        {head + "[INDEX]\r", 5, "is cut short: the file ends before its [DATA] line"},
        {"[INFO]\r\nVersion=2\r[FIELD]\r\n", 2, "does not end in CR LF as its first line does"},
        {"[INFO]\rVersion=2\r\n[FIELD]\r", 2, "ends in CR LF, its first line in CR alone"},
        {"[INFO]\r\n\nVersion=2\r\n", 2, "begins with a line feed"},
    };
    for (const Case& c : cases) {
        const TMemDataFileHeader header = TCustomMemDataSet::ReadDataFileHeader(c.bytes);
        EXPECT_FALSE(header.Whole) << c.bytes;
        EXPECT_EQ(header.Line, c.line) << c.bytes;
        EXPECT_EQ(header.Wanted, c.wanted) << c.bytes;
    }
}

TEST(RuleSetFile, BlobValuesTravelWithTheirRecordsThroughASortedView)
{
    TMemDataSet table;
    Load(table, kTwoBlobs);
    ASSERT_EQ(table.RecordCount(), 2);
    EXPECT_EQ(table.FieldByName("Data")->AsString(), "seven");
    table.Next();
    EXPECT_TRUE(table.FieldByName("Data")->IsNull());

    table.SetOrderBy("Id"); // 3 before 7
    EXPECT_EQ(Column(table, "Id"), (std::vector<std::string>{"3", "7"}));
    const std::string saved = Saved(table);
    const std::string blobPart = std::string("\r[BLOB]\r\x05") + Z(3) + "seven" + Z(4);
    EXPECT_NE(saved.find("[INDEX]\r@ORDERBY_Id;Id;0\r[DATA]\r"), std::string::npos);
    EXPECT_EQ(saved.substr(saved.size() - blobPart.size()), blobPart);

    table.Last();
    table.Edit();
    table.FieldByName("Data")->SetAsString("12345");
    table.Post();
    TMemDataSet again;
    Load(again, Saved(table));
    EXPECT_EQ(Column(again, "Data"), (std::vector<std::string>{"12345", ""}));
    again.First();
    EXPECT_EQ(static_cast<TBlobField*>(again.FieldByName("Data"))->BlobSize(), 5);
}

TEST(RuleSetFile, EveryPrefixOfAFileLoadsWithoutHarm)
{
    for (std::size_t n = 0; n <= kTwoBlobs.size(); ++n) {
        TMemDataSet table;
        try {
            Load(table, kTwoBlobs.substr(0, n));
        } catch (const Exception&) {
            // a cut inside a definition line may be refused; it must not read out of bounds
        }
        EXPECT_LE(table.Active() ? table.RecordCount() : 0, 2) << n;
        if (table.Active() && table.RecordCount() == 2 && n < kTwoBlobs.size() - 4) {
            table.First();
            EXPECT_TRUE(table.FieldByName("Data")->IsNull()) << n; // partial blob part dropped
        }
    }
}

TEST(RuleSetFile, EmptyTableWritesACountOfZero)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    EXPECT_EQ(Saved(table), kRuleHeader + Z(4) + "\r[BLOB]\r");
    TMemDataSet loaded;
    Load(loaded, Saved(table));
    EXPECT_TRUE(loaded.Active());
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST(RuleSetFile, IndexLinesKeepTheirThreeParts)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    table.Indexes().AddIndex("@ORDERBY_Value", "Value", ixDescending);
    table.Indexes().AddIndex("@ORDERBY_Variable_Value", "Variable;Value", 0);
    table.Indexes().AddIndex("Both", "Variable", ixDescending | ixCaseInsensitive);
    const std::string saved = Saved(table);
    EXPECT_NE(saved.find("[INDEX]\r@ORDERBY_Value;Value;4\r@ORDERBY_Variable_Value;Variable;Value;0\rBoth;Variable;12\r"),
              std::string::npos);

    TMemDataSet loaded;
    Load(loaded, saved);
    ASSERT_EQ(loaded.Indexes().Count(), 3);
    struct Expect {
        const char* name;
        const char* fields;
        int options;
    } expected[] = {{"@ORDERBY_Value", "Value", 4}, {"@ORDERBY_Variable_Value", "Variable;Value", 0}, {"Both", "Variable", 12}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.Indexes()[i]->Name(), expected[i].name);
        EXPECT_EQ(loaded.Indexes()[i]->Fields(), expected[i].fields);
        EXPECT_EQ(loaded.Indexes()[i]->Options(), expected[i].options);
    }
}

// An empty item in a field list ("A;;B", "A;"), as a hand-edited file or order may hold, names
// no field: the list sorts as the names it holds.
TEST(RuleSetFile, EmptyItemsOfAFieldListAreNoFields)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    table.Indexes().AddIndex("ByVariableValue", "Variable;Value", 0);
    table.Indexes().AddIndex("ByVariable", "Variable", ixDescending);
    AddRule(table, "And", "river", ">", 2);
    AddRule(table, "Or", "hut", ">", 7);
    AddRule(table, "Or", "hut", ">", 0);
    AddRule(table, "And", "lake", "=", 1);
    std::string saved = Saved(table);
    for (auto [from, to] : {std::pair<std::string, std::string>{"ByVariableValue;Variable;Value;0", "ByVariableValue;Variable;;Value;0"},
                            {"ByVariable;Variable;4", "ByVariable;Variable;;4"}}) {
        const std::size_t at = saved.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        saved.replace(at, from.size(), to);
    }

    TMemDataSet loaded;
    Load(loaded, saved);
    loaded.SetIndexName("ByVariableValue");
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"hut", "hut", "lake", "river"}));
    EXPECT_EQ(Column(loaded, "Value"), (std::vector<std::string>{"0", "7", "1", "2"}));
    loaded.SetIndexName("ByVariable");
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"river", "lake", "hut", "hut"}));

    loaded.SetOrderBy(";Value;");
    EXPECT_EQ(Column(loaded, "Value"), (std::vector<std::string>{"0", "1", "2", "7"}));
    loaded.SetOrderBy("Variable;;Value");
    EXPECT_EQ(Column(loaded, "Value"), (std::vector<std::string>{"0", "7", "1", "2"}));
}

// Every file the table writes loads again: indexes made for orders beyond the number a file
// may hold leave the oldest out (the one in use stays), and named indexes beyond it refuse the
// save before anything is written.
TEST(RuleSetFile, WhatTheTableWritesLoadsAgain)
{
    const int limit = TCustomMemDataSet::MaxIndexDefinitions;
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "And", "hut", ">", 2);
    AddRule(table, "Or", "coast", ">", 1);
    table.Indexes().AddIndex("Mine", "Variable", 0);
    std::vector<std::string> orders; // Value, Value;Value, ...: one index each
    for (std::string order = "Value"; orders.size() < std::size_t(limit) + 1; order += ";Value") orders.push_back(order);
    for (const std::string& order : orders) table.SetOrderBy(order);
    table.SetOrderBy(orders[1]); // in use, though among the oldest
    ASSERT_EQ(table.Indexes().Count(), limit + 2);

    TMemDataSet loaded;
    Load(loaded, Saved(table));
    ASSERT_TRUE(loaded.Active());
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"hut", "coast"}));
    std::vector<std::string> names;
    for (int i = 0; i < loaded.Indexes().Count(); ++i) names.push_back(loaded.Indexes()[i]->Name());
    std::vector<std::string> expected{"Mine", table.IndexName()};
    for (std::size_t i = orders.size() - std::size_t(limit - 2); i < orders.size(); ++i)
        expected.push_back(table.Indexes()[int(i) + 1]->Name());
    EXPECT_EQ(names, expected);

    TMemDataSet named;
    DefineRuleFields(named);
    named.Open();
    for (int i = 0; i <= limit; ++i) named.Indexes().AddIndex(std::string("N").append(std::to_string(i)), "Value", 0);
    TMemoryStream stream;
    try {
        named.SaveToStream(stream);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Too many indexes to save (the limit is 16)");
    }
    EXPECT_EQ(stream.Size(), 0);
}

// The table writes no file larger than it loads: at the limit of its kind (a file with index
// lines, a file without) it writes and loads again, one byte beyond it refuses before anything is
// written, and a file that was there stays.
TEST(RuleSetFile, TheTableWritesNoFileLargerThanItLoads)
{
    auto path = std::filesystem::temp_directory_path() / ("memdset_limit_" + std::to_string(::getpid()) + ".dat");
    {
        TMemDataSet small;
        DefineRuleFields(small);
        small.Open();
        AddRule(small, "And", "hut", ">", 0);
        small.SaveToFile(path.string());
    }
    struct Kind {
        bool indexed;
        std::int64_t limit;
        int rules;
        const char* refusal;
    } kinds[] = {
        {false, TCustomMemDataSet::MaxDataFileBytes, 16642,
         "Data file too large to write (1048577 bytes; the limit is 1 MiB)"},
        {true, TCustomMemDataSet::MaxIndexedDataFileBytes, 1038,
         "Data file with index definitions too large to write (65537 bytes; the limit is 64 KiB with index "
         "definitions)"},
    };
    for (const Kind& kind : kinds) {
        ASSERT_EQ(kind.rules, int((kind.limit - 114) / 63));
        for (const std::int64_t bytes : {kind.limit, kind.limit + 1}) {
            SCOPED_TRACE(bytes);
            // What the rules leave is filled by an index line (its name, ";Value;0" and CR) or by
            // a longer field name.
            const std::int64_t rest = bytes - (114 + 63 * kind.rules);
            TMemDataSet table;
            table.FieldsDefinition().Add("RuleOperator", ftString, 3);
            table.FieldsDefinition().Add("Variable" + std::string(std::size_t(kind.indexed ? 0 : rest), 'x'), ftString, 32);
            table.FieldsDefinition().Add("Operator", ftString, 1);
            table.FieldsDefinition().Add("Value", ftInteger);
            table.Open();
            for (int i = 0; i < kind.rules; ++i) {
                table.Append();
                table.FieldByName("Value")->SetAsInteger(i);
                table.Post();
            }
            if (kind.indexed) table.Indexes().AddIndex(std::string(std::size_t(rest - 9), 'I'), "Value", 0);
            TMemoryStream stream;
            if (bytes <= kind.limit) {
                table.SaveToStream(stream);
                EXPECT_EQ(stream.Size(), bytes);
                TMemDataSet loaded;
                stream.SetPosition(0);
                loaded.LoadFromStream(stream);
                EXPECT_EQ(loaded.RecordCount(), kind.rules);
                continue;
            }
            try {
                table.SaveToStream(stream);
                ADD_FAILURE() << bytes;
            } catch (const EDataFileTooLarge& e) {
                EXPECT_STREQ(e.what(), kind.refusal);
                EXPECT_EQ(e.Bytes(), bytes);
                EXPECT_EQ(e.Limit(), kind.limit);
            }
            EXPECT_EQ(stream.Size(), 0);
            EXPECT_THROW(table.SaveToFile(path.string()), EDataFileTooLarge);
            EXPECT_EQ(std::filesystem::file_size(path), 114u + 63u);
        }
    }
    std::filesystem::remove(path);
}

TEST(RuleSetFile, BadFilesFailCleanly)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version no integer", "[INFO]\rVersion=two\r"},
        {"unsupported type", "[INFO]\rVersion=2\r[FIELD]\rX;13;4;0\r[INDEX]\r[DATA]\r" + Z(4)},
        {"negative size", "[INFO]\rVersion=2\r[FIELD]\rX;1;-5;0\r[INDEX]\r[DATA]\r" + Z(4)},
        {"duplicate index", kRuleHeader.substr(0, kRuleHeader.size() - 7) + "I;Value;0\rI;Value;0\r[DATA]\r" + Z(4)},
        // Fails at the first record, when the index takes it: no part of the rules stays.
        {"index on a missing field", kRuleHeader.substr(0, kRuleHeader.size() - 7) + "I;Nothing;0\r[DATA]\r" +
                                         kTwoRules.substr(kRuleHeader.size())},
    };
    for (const auto& c : cases) {
        TMemDataSet table;
        EXPECT_THROW(Load(table, c.bytes), Exception) << c.what;
        EXPECT_FALSE(table.Active()) << c.what;
        EXPECT_THROW(Saved(table), Exception) << c.what << ": a closed table saves nothing";
    }
    TMemDataSet noData;
    Load(noData, "[INFO]\rVersion=2\r[FIELD]\rX;3;0;0\r");
    EXPECT_FALSE(noData.Active());

    TMemDataSet unsupported;
    try {
        Load(unsupported, "[INFO]\rVersion=2\r[FIELD]\rBlobby;13;4;0\r[INDEX]\r[DATA]\r" + Z(4));
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Field 'Blobby' is of an unsupported type");
    }
}

// A stream that says it is longer than any data file may be and holds nothing.
class HugeStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override
    {
        ++reads;
        return 0;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return 0; }
    std::int64_t Size() override { return TCustomMemDataSet::MaxDataFileBytes + 1; }
    int reads = 0;
};

std::string FieldLines(int count, const std::string& definition)
{
    std::string lines;
    for (int i = 0; i < count; ++i) lines.append("F").append(std::to_string(i)).append(definition).append("\r");
    return lines;
}

std::string IndexLines(int count)
{
    std::string lines;
    for (int i = 0; i < count; ++i) lines.append("I").append(std::to_string(i)).append(";Value;0\r");
    return lines;
}

// A file of the given head and as many records of the rule table (63 bytes, every field null) as
// fit in `bytes`, filled up to them with empty lines before its [BLOB] line.
std::string SizedTo(const std::string& head, std::size_t bytes)
{
    const std::size_t records = (bytes - head.size() - 12) / 63;
    std::string file = head + std::string(1, char(records & 0xff)) + char((records >> 8) & 0xff) + Z(2);
    for (std::size_t i = 0; i < records; ++i) file += Z(47) + char(i + 1) + Z(15);
    file += std::string(bytes - file.size() - 7, '\r') + "[BLOB]\r";
    return file;
}

// Sizes beyond the limits are refused with an error naming the limit and leave the table closed
// and empty, as every failed load does. Files at the limits load.
TEST(RuleSetFile, FilesBeyondTheLimitsAreRefused)
{
    const std::string rules = "[INFO]\rVersion=2\r[FIELD]\rRuleOperator;1;3;0\rVariable;1;32;0\rOperator;1;1;0\rValue;3;0;0\r";
    struct Case {
        const char* what;
        std::string bytes;
        const char* error; // none: loads
    } cases[] = {
        {"1024 field definitions", "[INFO]\rVersion=2\r[FIELD]\r" + FieldLines(1024, ";3;0;0") + "[INDEX]\r[DATA]\r" + Z(4),
         nullptr},
        {"1025 field definitions", "[INFO]\rVersion=2\r[FIELD]\r" + FieldLines(1025, ";3;0;0") + "[INDEX]\r[DATA]\r" + Z(4),
         "Too many field definitions (the limit is 1024)"},
        {"16 indexes", rules + "[INDEX]\r" + IndexLines(16) + "[DATA]\r" + Z(4), nullptr},
        {"17 indexes", rules + "[INDEX]\r" + IndexLines(17) + "[DATA]\r" + Z(4), "Too many index definitions (the limit is 16)"},
        {"records of 57374 bytes", "[INFO]\rVersion=2\r[FIELD]\r" + FieldLines(7, ";1;8192;0") + "[INDEX]\r[DATA]\r" + Z(4),
         nullptr},
        {"records of 65568 bytes", "[INFO]\rVersion=2\r[FIELD]\r" + FieldLines(8, ";1;8192;0") + "[INDEX]\r[DATA]\r" + Z(4),
         "Record too large (65568 bytes; the limit is 64 KiB)"},
        // Index lines sort the records at every load: a file with one is held to 64 KiB; one
        // without may be larger.
        {"an index line in 64 KiB", SizedTo(rules + "[INDEX]\rI0;Value;0\r[DATA]\r", 64 << 10), nullptr},
        {"an index line in 64 KiB and a byte", SizedTo(rules + "[INDEX]\rI0;Value;0\r[DATA]\r", (64 << 10) + 1),
         "Data file with index definitions too large (65537 bytes; the limit is 64 KiB with index definitions)"},
        {"no index line in 1 MiB", SizedTo(rules + "[INDEX]\r[DATA]\r", 1 << 20), nullptr},
    };
    for (const auto& c : cases) {
        TMemDataSet table;
        Load(table, kTwoRules);
        table.Close();
        if (!c.error) {
            EXPECT_NO_THROW(Load(table, c.bytes)) << c.what;
            EXPECT_TRUE(table.Active()) << c.what;
            continue;
        }
        try {
            Load(table, c.bytes);
            ADD_FAILURE() << c.what;
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_FALSE(table.Active()) << c.what;
        table.Open();
        EXPECT_EQ(table.RecordCount(), 0) << c.what;
    }

    HugeStream huge;
    TMemDataSet table;
    try {
        table.LoadFromStream(huge);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Data file too large (1048577 bytes; the limit is 1 MiB)");
    }
    EXPECT_EQ(huge.reads, 0);
}

// The indexes of a file are filled by one sort after the records are in: each must order
// them exactly as inserting them one by one did before saving (equal keys in file order), for
// every kind of key: texts past their first eight characters, ignoring case, descending,
// numbers of each width, floats with -0 and 0, several fields.
TEST(RuleSetFile, IndexesFilledAtLoadOrderRecordsAsInsertionDid)
{
    TMemDataSet table;
    table.FieldsDefinition().Add("Id", ftInteger);
    table.FieldsDefinition().Add("S", ftString, 12);
    table.FieldsDefinition().Add("I", ftInteger);
    table.FieldsDefinition().Add("W", ftWord);
    table.FieldsDefinition().Add("F", ftFloat);
    table.FieldsDefinition().Add("B", ftBoolean);
    table.Open();
    struct Index {
        const char* name;
        const char* fields;
        TIndexOptions options;
    } indexes[] = {
        {"S", "S", 0}, {"Sci", "S", ixCaseInsensitive}, {"Sdesc", "S", ixDescending},
        {"Scidesc", "S", ixCaseInsensitive | ixDescending}, {"I", "I", 0}, {"Idesc", "I", ixDescending},
        {"W", "W", 0}, {"F", "F", 0}, {"BI", "B;I", 0}, {"SciI", "S;I", ixCaseInsensitive},
    };
    for (const auto& index : indexes) table.Indexes().AddIndex(index.name, index.fields, index.options);
    const char* texts[] = {"alpha", "Alpha", "alphabet1", "alphabet2", "ALPHABET1", "", "b", "alphabet10"};
    const int integers[] = {-3, 0, 2, INT32_MIN, INT32_MAX, -1};
    const double floats[] = {-0.0, 0.0, 1.5, -1e300, 2.0};
    std::mt19937 rng(7);
    for (int id = 1; id <= 300; ++id) {
        table.Append();
        table.FieldByName("Id")->SetAsInteger(id);
        table.FieldByName("S")->SetAsString(texts[rng() % std::size(texts)]);
        table.FieldByName("I")->SetAsInteger(integers[rng() % std::size(integers)]);
        table.FieldByName("W")->SetAsInteger(static_cast<int>(rng() % 3) * 30000);
        table.FieldByName("F")->SetAsFloat(floats[rng() % std::size(floats)]);
        table.FieldByName("B")->SetAsBoolean(rng() % 2 == 0);
        table.Post();
    }
    TMemDataSet loaded;
    Load(loaded, Saved(table));
    for (const auto& index : indexes) {
        table.SetIndexName(index.name);
        loaded.SetIndexName(index.name);
        EXPECT_EQ(Column(loaded, "Id"), Column(table, "Id")) << index.name;
    }
}

// A rule set that declares RuleOperator as a date-time: the record's first eight bytes are read
// as milliseconds, here far beyond any date, which is a conversion error and nothing undefined.
TEST(RuleSetFile, ADateTimeBeyondAnyDateIsAConversionError)
{
    const double msecs = 1e300;
    std::string image(reinterpret_cast<const char*>(&msecs), 8);
    image += "\x01" + Z(34 + 3 + 5 + 16);
    TMemDataSet table;
    Load(table, "[INFO]\rVersion=2\r[FIELD]\rRuleOperator;11;0;0\rVariable;1;32;0\rOperator;1;1;0\rValue;3;0;0\r"
                "[INDEX]\r[DATA]\r\x01" + Z(3) + image + "\r[BLOB]\r");
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_THROW(table.FieldByName("RuleOperator")->AsString(), EConvertError);
}

TEST(RuleSetFile, OpenTablesRefuseLoadingAndClosedOnesSaving)
{
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "And", "hut", ">", 0);
    try {
        Load(table, kTwoRules);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), "Cannot perform this operation on an open dataset");
    }
    EXPECT_EQ(table.RecordCount(), 1);

    auto path = std::filesystem::temp_directory_path() / ("memdset_" + std::to_string(::getpid()) + ".dat");
    table.SaveToFile(path.string());
    table.Close();
    EXPECT_THROW(table.SaveToFile(path.string()), EDatabaseError);
    EXPECT_EQ(std::filesystem::file_size(path), 114u + 63u); // the earlier save is untouched

    TMemDataSet loaded;
    loaded.LoadFromFile(path.string());
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"hut"}));
    std::filesystem::remove(path);
    EXPECT_THROW(loaded.LoadFromFile(path.string()), EFOpenError);
}

TEST(RuleSetFile, AFailedSaveLeavesTheFileThatWasThere)
{
    auto folder = std::filesystem::temp_directory_path() / ("memdset_full_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = (folder / "rules.dat").string();
    TMemDataSet table;
    DefineRuleFields(table);
    table.Open();
    AddRule(table, "And", "hut", ">", 0);
    table.SaveToFile(path);
    AddRule(table, "Or", "coast", ">", 5);

    // A file size limit below the new file's size stands in for a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool raised = false;
    try {
        table.SaveToFile(path);
    } catch (const std::exception&) {
        raised = true;
    }
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ(std::filesystem::file_size(path), 114u + 63u);
    TMemDataSet loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(Column(loaded, "Variable"), (std::vector<std::string>{"hut"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";
    std::filesystem::remove_all(folder);
}

TEST(RuleSetFile, FieldDefinitionsAsFormProperty)
{
    TMemDataSet table;
    EXPECT_TRUE(WriteComponentProperties(table).empty());
    DefineRuleFields(table);
    TFormProperties properties = WriteComponentProperties(table);
    EXPECT_EQ(properties["FieldsDefinitionItems"],
              (std::vector<std::string>{"RuleOperator;1;3;0", "Variable;1;32;0", "Operator;1;1;0", "Value;3;0;0"}));

    TMemDataSet fromForm;
    ReadComponentProperties(fromForm, properties);
    fromForm.Open();
    EXPECT_EQ(fromForm.RecordBufferSize(), 63);
    EXPECT_EQ(fromForm.FieldByName("Variable")->Size(), 32);
}

TEST(RuleSetFile, NextTokenSplitsOnTheFirstDelimiter)
{
    std::string text = "a;b;;c";
    EXPECT_EQ(TCustomMemDataSet::NextToken(text, ';'), "a");
    EXPECT_EQ(text, "b;;c");
    EXPECT_EQ(TCustomMemDataSet::NextToken(text, ';'), "b");
    EXPECT_EQ(TCustomMemDataSet::NextToken(text, ';'), "");
    EXPECT_EQ(TCustomMemDataSet::NextToken(text, ';'), "c");
    EXPECT_TRUE(text.empty());

    TFieldDefs defs;
    TCustomMemDataSet::ReadFieldDefinitionLine(defs, "Name;x;y;1");
    EXPECT_EQ(defs[0].DataType, ftString); // no integer: 1
    EXPECT_EQ(defs[0].Size, 1);
    EXPECT_TRUE(defs[0].Required);
}

} // namespace
