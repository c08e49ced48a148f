/*
 * Checks QUIV::ArrayByVal, an array that holds its elements by value and grows and shrinks its
 * storage in steps. The tests cover growth, shrinking past a slack, insertion and removal at a
 * position, searching through a compare function, sorting, copying and element lifetimes. IntArray
 * builds an int array by appending values, and Contents reads it back so whole arrays can be
 * compared with std::vector. Some tests judge which sort ran by comparing the bytes of the shared
 * QUIV::randomGenerator before and after Sort, so those tests depend on that global state.
 */
#include "quiv/ArrayByVal.h"
#include "quiv/Random.h"
#include "quiv/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using QUIV::ArrayByVal;

// Larger than any count, so Insert treats it as "append at the end", as the "past count appends"
// case shows.
constexpr std::int32_t append = INT32_MAX;

// A three-way comparison rather than a subtraction, so INT_MIN and INT_MAX in the "extremes" case
// compare without overflow.
std::int32_t CompareInts(const int* a, const int* b)
{
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// The compare function is set before the first insert, so Find and Sort work on the array that is
// returned.
ArrayByVal<int> IntArray(const std::vector<int>& values)
{
    ArrayByVal<int> a;
    a.SetCompare(CompareInts);
    for (int v : values)
        a.Insert(v, append);
    return a;
}

std::vector<int> Contents(const ArrayByVal<int>& a)
{
    std::vector<int> out;
    for (std::int32_t k = 0; k < a.Count(); ++k)
        out.push_back(a[k]);
    return out;
}

// Half-open range: Range(1, 51) yields 1 through 50.
std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int v = from; v < to; ++v)
        out.push_back(v);
    return out;
}

// A default array has no storage, a grow step of 16 and a slack of 32. As the copy test shows, the
// second and third constructor arguments set the step and the slack, so a slack of 0 turns
// CanShrink off.
TEST(QuivArrayByVal, NewArrayHasNoStorage)
{
    const ArrayByVal<int> a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.GrowBy(), 16);
    EXPECT_EQ(a.ShrinkSlack(), 32);
    EXPECT_TRUE(a.CanShrink());
    EXPECT_FALSE(ArrayByVal<int>(0, 16, 0).CanShrink());
}

// Capacity rises by one step only when the storage is full. Inserts 1 to 16 keep it at 16, and
// insert 17 raises it to 32.
TEST(QuivArrayByVal, GrowsByFixedSteps)
{
    ArrayByVal<int> a;
    for (int n = 1; n <= 50; ++n) {
        a.Insert(n, append);
        const int expected = ((n + 15) / 16) * 16; // 1..16 -> 16, 17..32 -> 32, 33..48 -> 48
        ASSERT_EQ(a.Capacity(), expected) << "after insert " << n;
        ASSERT_EQ(a.Count(), n);
    }
    EXPECT_EQ(Contents(a), Range(1, 51));
}

TEST(QuivArrayByVal, InsertPlacesElements)
{
    struct Case {
        const char* name;
        std::vector<int> start;
        int value;
        std::int32_t index;
        std::vector<int> expected;
    };
    const std::vector<int> full16 = Range(0, 16);
    std::vector<int> full16AtFront = full16;
    full16AtFront.insert(full16AtFront.begin(), 99);
    std::vector<int> full16InMiddle = full16;
    full16InMiddle.insert(full16InMiddle.begin() + 5, 99);
    // full16 fills the first 16-slot step exactly, so these two inserts must grow the storage to
    // 32 while they shift elements up.
    const Case cases[] = {
        {"empty, past the end", {}, 7, append, {7}},
        {"append at count", {1, 2}, 3, 2, {1, 2, 3}},
        {"past count appends", {1, 2}, 3, 40, {1, 2, 3}},
        {"at 0 moves all up", {1, 2, 3}, 0, 0, {0, 1, 2, 3}},
        {"in the middle", {1, 3}, 2, 1, {1, 2, 3}},
        {"full storage, at 0", full16, 99, 0, full16AtFront},
        {"full storage, in the middle", full16, 99, 5, full16InMiddle},
    };
    for (const Case& c : cases) {
        ArrayByVal<int> a = IntArray(c.start);
        a.Insert(c.value, c.index);
        EXPECT_EQ(Contents(a), c.expected) << c.name;
    }
}

// a[2] refers into the array's own storage, so the value has to be taken before elements shift or
// the old storage is freed. After the first insert the array reads two, zero, one, two.
TEST(QuivArrayByVal, InsertingOneOfItsOwnElementsCopiesItFirst)
{
    ArrayByVal<QUIV::String> a;
    const char* words[] = {"zero", "one", "two"};
    for (const char* w : words)
        a.Insert(QUIV::String(w), append);
    a.Insert(a[2], 0); // in place: element 2 moves while being inserted
    ASSERT_EQ(a.Count(), 4);
    EXPECT_STREQ(a[0].c_str(), "two");
    EXPECT_STREQ(a[3].c_str(), "two");

    // Fills the storage to its capacity of 16, so the next insert must reallocate while its
    // argument still refers to the old storage.
    while (a.Count() < a.Capacity())
        a.Insert(QUIV::String("filler"), append);
    a.Insert(a[1], 1); // storage full: the old storage goes away during the insert
    EXPECT_STREQ(a[1].c_str(), "zero");
    EXPECT_STREQ(a[2].c_str(), "zero");
    EXPECT_EQ(a.Capacity(), 32);
}

// Storage is replaced only when the number of free slots exceeds the slack of 32. The new capacity
// is count + 16: 5 elements leave capacity 21. When the count reaches 0, the storage is released
// and capacity becomes 0.
TEST(QuivArrayByVal, RemovalShrinksOnlyPastTheSlack)
{
    ArrayByVal<int> a = IntArray(Range(0, 40));
    ASSERT_EQ(a.Capacity(), 48);

    a.RemoveRange(5, 10); // 18 free slots: kept
    EXPECT_EQ(a.Count(), 30);
    EXPECT_EQ(a.Capacity(), 48);
    std::vector<int> expected = Range(0, 5);
    for (int v : Range(15, 40))
        expected.push_back(v);
    EXPECT_EQ(Contents(a), expected);

    a.RemoveRange(2, 25); // 43 free slots: replaced by count + 16
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(a.Capacity(), 21);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 37, 38, 39}));

    a.RemoveRange(0, 5); // 21 free slots are within the slack
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 21);

    ArrayByVal<int> b = IntArray(Range(0, 40));
    b.RemoveRange(0, 40); // 48 free slots: the storage goes
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    b.Insert(1, append);
    EXPECT_EQ(b.Capacity(), 16);
}

// An index at or past the count, or a number of zero or less, removes nothing. A number that
// reaches past the end removes up to the end, and INT32_MAX must not overflow first + number. No
// case leaves more than 32 free slots, so capacity stays 16.
TEST(QuivArrayByVal, RemoveRangeIgnoresWhatIsNotThere)
{
    struct Case {
        std::int32_t first;
        std::int32_t number;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {5, 1, {0, 1, 2, 3, 4}},      // first index at count
        {9, 3, {0, 1, 2, 3, 4}},      // first index past count
        {1, 0, {0, 1, 2, 3, 4}},      // nothing to remove
        {1, -3, {0, 1, 2, 3, 4}},     // negative number
        {3, 10, {0, 1, 2}},           // reaches past the end
        {2, INT32_MAX, {0, 1}},       // the largest number
        {0, 2, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        ArrayByVal<int> a = IntArray(Range(0, 5));
        a.RemoveRange(c.first, c.number);
        EXPECT_EQ(Contents(a), c.expected) << c.first << ", " << c.number;
        EXPECT_EQ(a.Capacity(), 16);
    }
}

// SetCapacity(n, true) truncates the elements to n. SetCount makes capacity equal to count: 7,
// then 2. SetCapacity(30, false) replaces the storage but leaves the count at 2. A count of 0
// frees the storage, and negative sizes throw std::bad_alloc.
TEST(QuivArrayByVal, SetCapacityAndSetCount)
{
    ArrayByVal<int> a = IntArray(Range(0, 10));
    a.SetCapacity(4, true);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a.Capacity(), 4);
    EXPECT_EQ(Contents(a), Range(0, 4));

    a.SetCount(7);
    EXPECT_EQ(a.Count(), 7);
    EXPECT_EQ(a.Capacity(), 7);
    EXPECT_EQ(a[3], 3);
    a.SetCount(2);
    EXPECT_EQ(a.Capacity(), 2);
    EXPECT_EQ(Contents(a), Range(0, 2));

    a.SetCapacity(30, false); // new storage, elements not kept, count unchanged
    EXPECT_EQ(a.Capacity(), 30);
    EXPECT_EQ(a.Count(), 2);

    a.SetCount(0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_THROW(a.SetCount(-1), std::bad_alloc);
    EXPECT_THROW(a.SetCapacity(-5, true), std::bad_alloc);
}

// Slots added by SetCount hold default-constructed elements, here empty strings, and growing keeps
// the elements already there.
TEST(QuivArrayByVal, SetCountOfClassElementsGivesDefaultSlots)
{
    ArrayByVal<QUIV::String> a;
    a.SetCount(3);
    for (std::int32_t k = 0; k < 3; ++k)
        EXPECT_STREQ(a[k].c_str(), "");
    a[1] = "filled";
    a.SetCount(5);
    EXPECT_STREQ(a[1].c_str(), "filled");
}

// With nothing to compare, an exact search reports -1 and a position search reports 0, the only
// insert point.
TEST(QuivArrayByVal, FindOnEmptyArray)
{
    const ArrayByVal<int> a = IntArray({});
    const int key = 3;
    EXPECT_EQ(a.Find(&key, true), -1);
    EXPECT_EQ(a.Find(&key, false), 0);
}

// Exact search returns the index of an equal element or -1. Position search returns an equal
// element's index, or else the first index whose element is greater, from 0 to count. For example,
// key 25 in {10, 20, 30} gives 2, and 35 gives 3. With nine equal elements, the first probe lands
// on the middle index 4, which is the result.
TEST(QuivArrayByVal, FindReturnsPositionsAndEqualElements)
{
    struct Case {
        std::vector<int> values;
        int key;
        bool exact;
        std::int32_t expected;
    };
    const Case cases[] = {
        {{10, 20, 30}, 25, false, 2},
        {{10, 20, 30}, 5, false, 0},
        {{10, 20, 30}, 35, false, 3},
        {{10, 20, 30}, 20, false, 1},
        {{10, 20, 30}, 25, true, -1},
        {{10, 20, 30}, 10, true, 0},
        {{10, 20, 30}, 30, true, 2},
        {{1, 2, 2, 2, 3}, 2, true, 2},
        {{1, 2, 2, 2, 3}, 2, false, 2},
        {{7}, 7, true, 0},
        {{7}, 3, false, 0},
        {{7}, 9, false, 1},
        {{7}, 9, true, -1},
        {{5, 5}, 5, false, 0},
        {{1, 3}, 2, false, 1},
        // The first equal element that the halving meets, not the first of the run.
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 1, true, 4},
        {{0, 1, 1, 1, 1, 1, 1, 1, 1}, 1, false, 4},
    };
    for (const Case& c : cases) {
        const ArrayByVal<int> a = IntArray(c.values);
        EXPECT_EQ(a.Find(&c.key, c.exact), c.expected)
            << "key " << c.key << (c.exact ? " exact" : " position") << " among " << c.values.size();
    }
}

// Inserting every key at the position that the search returns builds a sorted array, and every
// key is then found exactly.
TEST(QuivArrayByVal, InsertAtSearchedPositionKeepsTheOrder)
{
    // (k * 7919 + 13) % 211 has only 211 possible values, so 300 keys must repeat. Inserting at
    // the position search's result never puts a key after a greater element, so the array stays
    // sorted.
    ArrayByVal<int> a = IntArray({});
    std::vector<int> keys;
    for (int k = 0; k < 300; ++k)
        keys.push_back((k * 7919 + 13) % 211); // with repeats
    for (int key : keys)
        a.Insert(key, a.Find(&key, false));
    std::vector<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Contents(a), sorted);
    for (int key : keys) {
        const std::int32_t at = a.Find(&key, true);
        ASSERT_GE(at, 0);
        EXPECT_EQ(a[at], key);
    }
    // Every key is below 211, so 500 is greater than all of them and its insert position is Count.
    const int absent = 500;
    EXPECT_EQ(a.Find(&absent, true), -1);
    EXPECT_EQ(a.Find(&absent, false), a.Count());
}

// Counts comparisons so that a test can see which sort ran.
int comparisons = 0;
// Counts through the global comparisons, which the test resets just before each Sort.
std::int32_t CountingCompare(const int* a, const int* b)
{
    ++comparisons;
    return CompareInts(a, b);
}

// Up to twelve elements, Sort leaves QUIV::randomGenerator byte-for-byte unchanged. From thirteen
// elements it changes the generator, which shows pivots were drawn. Arrays of 0 or 1 elements must
// make no comparison at all.
TEST(QuivArrayByVal, SortUsesTheQuicksortAboveTwelveElements)
{
    struct Case {
        int elements;
        bool drawsPivots;
    };
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {12, false}, {13, true}, {40, true}};
    for (const Case& c : cases) {
        ArrayByVal<int> a;
        a.SetCompare(CountingCompare);
        for (int k = 0; k < c.elements; ++k)
            a.Insert((c.elements - k) * 3 % 17, append);
        // Copies the generator's state so memcmp can later tell whether Sort advanced it.
        const QUIV::Random before = QUIV::randomGenerator;
        comparisons = 0;
        a.Sort();
        const bool drew = std::memcmp(&before, &QUIV::randomGenerator, sizeof before) != 0;
        EXPECT_EQ(drew, c.drawsPivots) << c.elements << " elements";
        if (c.elements < 2) {
            EXPECT_EQ(comparisons, 0);
        }
        std::vector<int> v = Contents(a);
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << c.elements << " elements";
    }
}

// Each input is checked against std::sort: already sorted, reversed, many duplicates, all equal,
// rising then falling, and extreme values.
TEST(QuivArrayByVal, SortOrdersEveryShapeOfInput)
{
    struct Case {
        const char* name;
        std::vector<int> values;
    };
    std::vector<int> reversed = Range(0, 200);
    std::reverse(reversed.begin(), reversed.end());
    std::vector<int> scrambled;
    // (k * 104729) % 1009 - 500 gives values from -500 to 508.
    for (int k = 0; k < 1000; ++k)
        scrambled.push_back((k * 104729) % 1009 - 500);
    std::vector<int> fewValues;
    for (int k = 0; k < 300; ++k)
        fewValues.push_back(k % 3);
    std::vector<int> organ = Range(0, 50);
    for (int v : Range(0, 50))
        organ.push_back(50 - v);
    const Case cases[] = {
        {"sorted", Range(0, 200)},
        {"reversed", reversed},
        {"scrambled", scrambled},
        {"three values", fewValues},
        {"all equal", std::vector<int>(64, 9)},
        {"up and down", organ},
        {"extremes", {INT_MAX, INT_MIN, 0, -1, 1, INT_MAX, INT_MIN, 5, 4, 3, 2, 1, 0, -7}},
    };
    for (const Case& c : cases) {
        ArrayByVal<int> a = IntArray(c.values);
        a.Sort();
        std::vector<int> expected = c.values;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Contents(a), expected) << c.name;
    }
}

// strcmp orders these ASCII keys the same way std::string's operator< orders the expected copies,
// so the two sorts agree.
std::int32_t CompareStrings(const QUIV::String* a, const QUIV::String* b)
{
    return std::strcmp(a->c_str(), b->c_str());
}

TEST(QuivArrayByVal, SortsClassElements)
{
    ArrayByVal<QUIV::String> a;
    a.SetCompare(CompareStrings);
    std::vector<std::string> expected;
    for (int k = 0; k < 100; ++k) {
        QUIV::String s("key");
        // Appends k * 37 % 101 in decimal. Since 101 is prime, k from 0 to 99 gives 100 distinct
        // keys, such as "key37".
        s += (k * 37) % 101;
        a.Insert(s, append);
        expected.emplace_back(s.c_str());
    }
    a.Sort();
    std::sort(expected.begin(), expected.end());
    for (std::int32_t k = 0; k < a.Count(); ++k)
        EXPECT_EQ(std::string(a[k].c_str()), expected[static_cast<std::size_t>(k)]);
    const QUIV::String key("key50");
    const std::int32_t at = a.Find(&key, true);
    ASSERT_GE(at, 0);
    EXPECT_STREQ(a[at].c_str(), "key50");
}

// The same sorts from the same generator state draw the same pivots, so they compare the same
// pairs in the same order.
std::vector<std::pair<int, int>> comparedPairs;
// Records every compared pair, so two runs can be compared call by call.
std::int32_t RecordingCompare(const int* a, const int* b)
{
    comparedPairs.emplace_back(*a, *b);
    return CompareInts(a, b);
}

// Each run resets the shared generator and then sorts three arrays of 150 elements, enough to draw
// pivots. Identical pair lists show that the sort's comparisons depend only on the generator's
// state.
TEST(QuivArrayByVal, SortsRepeatFromTheGeneratorsStartState)
{
    auto run = [] {
        QUIV::InitRandomGenerator();
        comparedPairs.clear();
        for (int round = 0; round < 3; ++round) {
            ArrayByVal<int> a;
            a.SetCompare(RecordingCompare);
            for (int k = 0; k < 150; ++k)
                a.Insert((k * 61 + round) % 97, append);
            a.Sort();
        }
        return comparedPairs;
    };
    const auto first = run();
    const auto second = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

// The copy constructor takes the source's grow step of 5 and slack of 7, sizes the copy to its
// count of 3, and keeps the compare function. Its next insert therefore grows to 3 + 5 = 8.
// Assignment copies the elements and compare function but keeps the target's own step of 3 and
// slack of 9.
TEST(QuivArrayByVal, CopyTakesTheSourcesStepsAssignmentKeepsItsOwn)
{
    ArrayByVal<int> source(0, 5, 7);
    source.SetCompare(CompareInts);
    for (int v : {4, 8, 15})
        source.Insert(v, append);
    ASSERT_EQ(source.Capacity(), 5);

    ArrayByVal<int> copy(source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Capacity(), 3);
    EXPECT_EQ(copy.GrowBy(), 5);
    EXPECT_EQ(copy.ShrinkSlack(), 7);
    EXPECT_EQ(Contents(copy), (std::vector<int>{4, 8, 15}));
    const int key = 8;
    EXPECT_EQ(copy.Find(&key, true), 1); // the compare function came along
    copy.Insert(16, append);
    EXPECT_EQ(copy.Capacity(), 8);

    ArrayByVal<int> target(0, 3, 9);
    for (int v : Range(0, 10))
        target.Insert(v, append);
    target = source;
    EXPECT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Capacity(), 3);
    EXPECT_EQ(target.GrowBy(), 3);
    EXPECT_EQ(target.ShrinkSlack(), 9);
    EXPECT_EQ(target.Find(&key, true), 1);
    EXPECT_EQ(Contents(target), (std::vector<int>{4, 8, 15}));

    ArrayByVal<int> empty;
    const ArrayByVal<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Capacity(), 0);
    target = empty;
    EXPECT_EQ(target.Count(), 0);
    EXPECT_EQ(target.Capacity(), 0);
}

// Assigning an array to itself keeps its three strings and its capacity of 16.
TEST(QuivArrayByVal, SelfAssignmentLeavesItUnchanged)
{
    ArrayByVal<QUIV::String> a;
    for (const char* w : {"alpha", "beta", "gamma"})
        a.Insert(QUIV::String(w), append);
    const ArrayByVal<QUIV::String>& alias = a;
    a = alias;
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Capacity(), 16);
    EXPECT_STREQ(a[0].c_str(), "alpha");
    EXPECT_STREQ(a[2].c_str(), "gamma");
}

// Every element object that the array constructs is destroyed once, whatever it did.
struct Tracked {
    // Objects constructed minus objects destroyed, across every Tracked.
    static int alive;
    int value = 0;
    Tracked() { ++alive; }
    Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& other) : value(other.value) { ++alive; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;

// A subtraction is enough here because values stay between 0 and 69.
std::int32_t CompareTracked(const Tracked* a, const Tracked* b)
{
    return a->value - b->value;
}

// k * 13 % 70 is a permutation of 0 to 69, so after Sort a[k].value equals k. Live objects must
// equal the sum of both capacities, so every storage slot up to capacity holds a constructed
// element, not only the slots up to count. Leaving the scope must destroy them all.
TEST(QuivArrayByVal, ConstructsAndDestroysEveryElement)
{
    Tracked::alive = 0;
    {
        ArrayByVal<Tracked> a;
        a.SetCompare(CompareTracked);
        for (int k = 0; k < 70; ++k)
            a.Insert(Tracked((k * 13) % 70), k % 3 == 0 ? 0 : append);
        a.Sort();
        for (std::int32_t k = 0; k < a.Count(); ++k)
            ASSERT_EQ(a[k].value, k);
        a.RemoveRange(10, 50);
        ArrayByVal<Tracked> b(a);
        b = a;
        a.SetCapacity(3, true);
        a.SetCount(40);
        EXPECT_EQ(Tracked::alive, a.Capacity() + b.Capacity());
    }
    EXPECT_EQ(Tracked::alive, 0);
}

} // namespace
