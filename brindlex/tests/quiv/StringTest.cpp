#include "quiv/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>

namespace {

using QUIV::String;

TEST(QuivString, DefaultHasNoBufferButAnEmptyText)
{
    const String s;
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.Capacity(), 0);
}

TEST(QuivString, EmptyOrNullTextStillGetsABuffer)
{
    String empty;
    empty = "";
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Capacity(), 17);

    String null;
    null = static_cast<const char*>(nullptr);
    EXPECT_EQ(null.Capacity(), 17);
    EXPECT_STREQ(null.c_str(), "");

    const String fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.Capacity(), 17);

    const String unassigned;
    const String copy(unassigned);
    EXPECT_EQ(copy.Capacity(), 17);
    EXPECT_STREQ(copy.c_str(), "");

    String appended;
    appended += "";
    EXPECT_EQ(appended.Capacity(), 17);
}

// Each step assigns a text of the given length to the same string; the buffer is kept only while
// the text fits and no more than 32 bytes stay free.
TEST(QuivString, AssignmentKeepsTheBufferInsideItsWindow)
{
    struct Step {
        int length;
        int capacity;
    };
    const Step steps[] = {{3, 20}, {10, 20}, {19, 20}, {20, 37}, {5, 37}, {4, 21}, {0, 21}, {20, 21}, {21, 38}, {5, 22}};
    String s;
    for (const Step& step : steps) {
        const std::string text(static_cast<std::size_t>(step.length), 'a' + static_cast<char>(step.length % 26));
        s = text.c_str();
        EXPECT_EQ(s.Length(), step.length) << "length " << step.length;
        EXPECT_EQ(s.Capacity(), step.capacity) << "length " << step.length;
        EXPECT_EQ(std::string(s.c_str()), text);
    }
}

TEST(QuivString, AppendGrowsWhenTheLengthReachesTheCapacity)
{
    String s("abc");
    ASSERT_EQ(s.Capacity(), 20);
    s += "0123456789abcdef";
    EXPECT_EQ(s.Length(), 19);
    EXPECT_EQ(s.Capacity(), 20);
    s += "Z";
    EXPECT_EQ(s.Length(), 20);
    EXPECT_EQ(s.Capacity(), 37);
    EXPECT_STREQ(s.c_str(), "abc0123456789abcdefZ");
}

TEST(QuivString, AppendsIntegersInDecimal)
{
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, "0"}, {-15, "-15"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}, {42, "42"}};
    for (const Case& c : cases) {
        String s("n=");
        s += c.value;
        EXPECT_EQ(std::string(s.c_str()), std::string("n=") + c.text);
        EXPECT_EQ(s.Length(), static_cast<int>(2 + std::strlen(c.text)));
    }
}

TEST(QuivString, CopiesOwnTheirText)
{
    String a("first");
    String b(a);
    EXPECT_NE(a.c_str(), b.c_str());
    a = "changed";
    EXPECT_STREQ(b.c_str(), "first");

    String c;
    c = b;
    b += " and more";
    EXPECT_STREQ(c.c_str(), "first");
    EXPECT_EQ(c.Capacity(), 5 + 17);
}

// A move hands the buffer over; the source is left as a new string and stays usable.
TEST(QuivString, MovesTakeTheBufferAndLeaveTheSourceEmpty)
{
    String a("moved text");
    const char* buffer = a.c_str();
    const int capacity = a.Capacity();
    String b(std::move(a));
    EXPECT_EQ(b.c_str(), buffer);
    EXPECT_EQ(b.Length(), 10);
    EXPECT_EQ(b.Capacity(), capacity);
    EXPECT_STREQ(a.c_str(), ""); // NOLINT: the moved-from state is part of the contract
    EXPECT_EQ(a.Length(), 0);
    EXPECT_EQ(a.Capacity(), 0);

    String c("old text that goes");
    c = std::move(b);
    EXPECT_EQ(c.c_str(), buffer);
    EXPECT_STREQ(c.c_str(), "moved text");
    EXPECT_EQ(b.Capacity(), 0); // NOLINT
    b = "again";
    b += 7;
    EXPECT_STREQ(b.c_str(), "again7");

    String& alias = c;
    c = std::move(alias);
    EXPECT_STREQ(c.c_str(), "moved text");
    EXPECT_EQ(c.Capacity(), capacity);
}

TEST(QuivString, SelfAssignmentKeepsTheText)
{
    String s("unchanged");
    const int capacity = s.Capacity();
    const String& alias = s;
    s = alias;
    EXPECT_STREQ(s.c_str(), "unchanged");
    EXPECT_EQ(s.Length(), 9);
    EXPECT_EQ(s.Capacity(), capacity);
    s = s.c_str();
    EXPECT_STREQ(s.c_str(), "unchanged");
}

// A tail of its own text, short enough that the buffer is replaced: the bytes are taken before
// the old buffer goes.
TEST(QuivString, AssigningATailOfItsOwnTextAcrossANewBuffer)
{
    String s("0123456789abcdefghijklmnopqrstuvwxyz+-"); // 38 characters in 55 bytes
    s = s.c_str() + 30;                                  // 8 characters: 55 > 8 + 32
    EXPECT_STREQ(s.c_str(), "uvwxyz+-");
    EXPECT_EQ(s.Capacity(), 8 + 17);
}

TEST(QuivString, AppendingItsOwnTextAcrossAGrowthWorks)
{
    String s("0123456789abcdefg"); // 17 characters in 34 bytes: doubling them must grow
    s += s.c_str();
    EXPECT_STREQ(s.c_str(), "0123456789abcdefg0123456789abcdefg");
    EXPECT_EQ(s.Capacity(), 34 + 17);
}

TEST(QuivString, BytesAreKeptAsTheyAre)
{
    const char latin[] = "Caf\xe9 \xff\x80";
    String s(latin);
    EXPECT_EQ(s.Length(), 7);
    EXPECT_EQ(std::memcmp(s.c_str(), latin, 8), 0);

    String t;
    t.Assign("ab\0cd", 5); // counted input keeps embedded NULs; c_str stops at the first
    EXPECT_EQ(t.Length(), 5);
    EXPECT_EQ(std::memcmp(t.c_str(), "ab\0cd", 6), 0);
}

} // namespace
