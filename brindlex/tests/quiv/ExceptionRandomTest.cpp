/*
 * Checks QUIV::Exception, the exception nested in QUIV::ArrayByRef (whose virtual what() picks a
 * message from a one-byte code), and the generator QUIV::Random. Each Next call stores the sum of
 * state words i and j in word i, returns that sum shifted right one bit, and advances both indexes
 * cyclically through 256 words. Constructing, Reset, Randomize and InitRandomGenerator all give
 * the same start state, so sequences repeat. Range(lo, hi) returns lo plus Next() modulo hi - lo.
 */
#include "quiv/ArrayByRef.h"
#include "quiv/Exception.h"
#include "quiv/Random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Exists only so that ArrayByRef can be instantiated and its Exception type named.
struct Handle {
    int value;
};
using HandleError = QUIV::ArrayByRef<Handle>::Exception;

TEST(QuivException, BaseAnswersException)
{
    const QUIV::Exception e;
    EXPECT_STREQ(e.what(), "Exception");
}

// Codes 0 to 4 have their own messages. Every other value, negative ones included, gives "Unknown
// error", through both the derived and the base reference.
TEST(QuivException, ArrayExceptionAnswersByCode)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {0, "Index out of range"},
        {1, "Not enough room in array"},
        {2, "No exact match found during search"},
        {3, "No compare function supplied"},
        {4, "Delete of an item attempted when not the owner"},
        {5, "Unknown error"},
        {-1, "Unknown error"},
        {127, "Unknown error"},
        {-128, "Unknown error"},
    };
    for (const Case& c : cases) {
        const HandleError e(static_cast<std::int8_t>(c.code));
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.what(), c.message) << "code " << c.code;
        const QUIV::Exception& base = e; // the message comes through the base as well
        EXPECT_STREQ(base.what(), c.message) << "code " << c.code;
    }
}

// Throwing copies the object, the handler catches it through the base, and dynamic_cast still
// recovers the array exception and its code.
TEST(QuivException, ThrownByValueAndCaughtThroughTheBase)
{
    try {
        const HandleError original(2);
        throw original; // copied
    } catch (const QUIV::Exception& e) {
        EXPECT_STREQ(e.what(), "No exact match found during search");
        const auto* array = dynamic_cast<const HandleError*>(&e);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->code, 2);
    }
}

// The table must hold 256 distinct non-zero words, and its first four words are pinned.
TEST(QuivRandom, StartTableHoldsDistinctNonZeroWords)
{
    const auto& table = QUIV::Random::startTable;
    EXPECT_EQ(table[0], 0xBA21D4F3u);
    EXPECT_EQ(table[1], 0x5195C04Bu);
    EXPECT_EQ(table[2], 0x5F4B0359u);
    EXPECT_EQ(table[3], 0xEB014049u);
    std::set<std::uint32_t> distinct;
    for (std::uint32_t word : table) {
        EXPECT_NE(word, 0u);
        distinct.insert(word);
    }
    EXPECT_EQ(distinct.size(), 256u);
}

// Starting from i = 0 and j = 1, the first step stores table[0] + table[1] in word 0. The 256th
// step, with i = 255 and j = 0, reads word 0 as already replaced by the first step.
TEST(QuivRandom, EachStepAddsTheNextWordCyclically)
{
    const auto& table = QUIV::Random::startTable;
    QUIV::Random r(false);
    EXPECT_EQ(r.i, 0);
    EXPECT_EQ(r.j, 1);

    const std::uint32_t firstSum = table[0] + table[1]; // wraps modulo 2^32
    EXPECT_EQ(r.Next(), firstSum >> 1);
    EXPECT_EQ(r.state[0], firstSum);
    EXPECT_EQ(r.i, 1);
    EXPECT_EQ(r.j, 2);

    // Together with the first call, this makes 255 steps, leaving i at 255 and j at 0.
    for (int step = 2; step <= 255; ++step)
        r.Next();
    ASSERT_EQ(r.i, 255);
    ASSERT_EQ(r.j, 0);
    EXPECT_EQ(r.state[255], table[255]); // not replaced yet
    const std::uint32_t lastSum = table[255] + r.state[0];
    const std::uint32_t last = r.Next(); // the 256th step reads the replaced first word
    EXPECT_EQ(last, lastSum >> 1);
    EXPECT_EQ(r.state[255], lastSum);
    EXPECT_EQ(r.i, 0);
    EXPECT_EQ(r.j, 1);

    // The shift by one bit keeps every output below 2^31.
    for (int step = 0; step < 2000; ++step)
        ASSERT_LT(r.Next(), 0x80000000u);
}

// Both constructor arguments give the same sequence. Reset and Randomize each restore exactly the
// start state, and InitRandomGenerator does the same for the shared generator.
TEST(QuivRandom, ResetAndRandomizeGiveTheSameSequenceEveryTime)
{
    QUIV::Random a(true);
    QUIV::Random b(false);
    for (int step = 0; step < 600; ++step)
        ASSERT_EQ(a.Next(), b.Next());
    a.Reset();
    QUIV::Random fresh(true);
    EXPECT_EQ(std::memcmp(&a, &fresh, sizeof a), 0);
    a.Randomize();
    EXPECT_EQ(std::memcmp(&a, &fresh, sizeof a), 0);

    QUIV::randomGenerator.Next();
    QUIV::InitRandomGenerator();
    EXPECT_EQ(std::memcmp(&QUIV::randomGenerator, &fresh, sizeof fresh), 0);
}

// Range(0, 1) can only be 0. For 5 to 20, all 15 values must appear within 2000 draws, and
// negative bounds stay inside. The copy shows Range(100, 1100) is 100 + Next() % 1000.
TEST(QuivRandom, RangeStaysWithinItsBounds)
{
    QUIV::Random r(true);
    for (int step = 0; step < 300; ++step)
        ASSERT_EQ(r.Range(0, 1), 0);

    std::set<std::int32_t> seen;
    for (int step = 0; step < 2000; ++step) {
        const std::int32_t v = r.Range(5, 20);
        ASSERT_GE(v, 5);
        ASSERT_LT(v, 20);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 15u); // every value shows up

    for (int step = 0; step < 2000; ++step) {
        const std::int32_t v = r.Range(-10, -7);
        ASSERT_GE(v, -10);
        ASSERT_LT(v, -7);
    }
    QUIV::Random copy = r;
    const std::uint32_t next = copy.Next();
    EXPECT_EQ(r.Range(100, 1100), static_cast<std::int32_t>(100 + next % 1000));
}

} // namespace
