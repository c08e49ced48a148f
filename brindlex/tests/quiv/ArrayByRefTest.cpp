/*
 * Tests for ArrayByRef, an array of item pointers, using Item objects that count their own
 * destructions per key in a shared static map that SetUp clears. Each test builds arrays and then
 * checks the kept keys in index order, the expected capacity, and which keys were destroyed and
 * how often. The array is expected to delete what it owns on destruction, on SetCapacity below
 * Count and on RemoveRange, but not on Detach or DetachRange, which hand the pointers back. Find
 * and Insert together keep a compared array sorted, and the NoMatch policy decides what a failed
 * exact search does.
 */
#include "quiv/ArrayByRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

using QUIV::ArrayByRef;
using QUIV::NoMatch;

// Passed to Insert as the position; Fill's results come out in insertion order, so this position
// appends.
constexpr std::int32_t append = INT32_MAX;

// An item that records its deletion, so tests can see that each item goes exactly once. Search
// keys are items too, built as keys so that they are not counted.
struct Item {
    // Shared by every Item and cleared in SetUp, so a test's counts cover only that test.
    static std::map<int, int> deletions;
    explicit Item(int k, bool searchKey = false) : key(k), isKey(searchKey) {}
    ~Item()
    {
        if (!isKey)
            ++deletions[key];
    }
    int key;
    bool isKey;
};
// The static member needs this one definition outside the struct.
std::map<int, int> Item::deletions;

// Three-way order by key: -1, 0 or 1. This is the comparison that Find and Sort are given through
// SetCompare.
std::int32_t CompareItems(const Item* a, const Item* b)
{
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}

template <NoMatch policy = NoMatch::ReturnMinusOne>
void Fill(ArrayByRef<Item, policy>& a, int from, int to)
{
    for (int k = from; k < to; ++k)
        a.Insert(new Item(k), append);
}

// Reads the items through operator[] from index 0 up to Count, so the vector shows the array's
// order.
template <NoMatch policy>
std::vector<int> Keys(const ArrayByRef<Item, policy>& a)
{
    std::vector<int> out;
    for (std::int32_t k = 0; k < a.Count(); ++k)
        out.push_back(a[k]->key);
    return out;
}

std::vector<int> Span(int from, int to)
{
    std::vector<int> out;
    for (int k = from; k < to; ++k)
        out.push_back(k);
    return out;
}

class QuivArrayByRef : public ::testing::Test {
protected:
    void SetUp() override { Item::deletions.clear(); }

    // Keys deleted, each with how often.
    static std::map<int, int> Deleted() { return Item::deletions; }
    static std::map<int, int> Once(int from, int to)
    {
        std::map<int, int> out;
        for (int k = from; k < to; ++k)
            out[k] = 1;
        return out;
    }
};

TEST_F(QuivArrayByRef, OwningArrayDeletesEveryItemOnceNonOwningNone)
{
    {
        ArrayByRef<Item> owning;
        EXPECT_TRUE(owning.OwnsItems());
        Fill(owning, 0, 40);
        owning.Insert(nullptr, 5); // null pointers are passed over
    }
    EXPECT_EQ(Deleted(), Once(0, 40));

    Item::deletions.clear();
    std::vector<Item> elsewhere;
    for (int k = 0; k < 20; ++k)
        elsewhere.emplace_back(k);
    Item::deletions.clear(); // the vector's own moves do not count
    {
        ArrayByRef<Item> referring;
        referring.SetOwnsItems(false);
        for (Item& item : elsewhere)
            referring.Insert(&item, append);
        // The array does not own these items, so cutting from 20 to 3 must leave all of the
        // vector's items alive.
        referring.SetCapacity(3);
        EXPECT_EQ(referring.Count(), 3);
    }
    EXPECT_TRUE(Deleted().empty());
}

TEST_F(QuivArrayByRef, SetCapacityBelowCountDeletesOnlyTheItemsCutOff)
{
    ArrayByRef<Item> a;
    Fill(a, 0, 20);
    a.SetCapacity(12);
    EXPECT_EQ(a.Count(), 12);
    EXPECT_EQ(a.Capacity(), 12);
    EXPECT_EQ(Keys(a), Span(0, 12));
    EXPECT_EQ(Deleted(), Once(12, 20));

    a.SetCapacity(40); // growing keeps every pointer
    EXPECT_EQ(Keys(a), Span(0, 12));
    // A negative capacity is expected to throw std::bad_alloc and leave the 12 pointers untouched.
    EXPECT_THROW(a.SetCapacity(-1), std::bad_alloc);
    EXPECT_EQ(Keys(a), Span(0, 12));
}

TEST_F(QuivArrayByRef, RemoveRangeDeletesDetachRangeDoesNot)
{
    ArrayByRef<Item> a;
    Fill(a, 0, 40);
    // Forty appends are expected to leave 48 slots; the later shrink checks count free slots
    // against this.
    ASSERT_EQ(a.Capacity(), 48);

    a.RemoveRange(30, 100);
    EXPECT_EQ(Deleted(), Once(30, 40));
    // Ten removed from 48 leaves 30 in use and 18 free, too few for the array to shrink.
    EXPECT_EQ(a.Capacity(), 48); // 18 free slots

    std::vector<Item*> detached;
    for (std::int32_t k = 5; k < 25; ++k)
        detached.push_back(a[k]);
    a.DetachRange(5, 20);
    EXPECT_EQ(Deleted(), Once(30, 40)); // nothing more deleted
    EXPECT_EQ(a.Count(), 10);
    EXPECT_EQ(a.Capacity(), 26); // 38 free slots: count + 16
    std::vector<int> expected = Span(0, 5);
    for (int k : Span(25, 30))
        expected.push_back(k);
    EXPECT_EQ(Keys(a), expected);
    for (Item* item : detached)
        delete item;
    std::map<int, int> all = Once(5, 25);
    for (int k = 30; k < 40; ++k)
        all[k] = 1;
    EXPECT_EQ(Deleted(), all);

    // Starting at index 10 with a Count of 10 is past the end, and a length of 0 covers nothing,
    // so neither call may change the array.
    a.RemoveRange(10, 1); // at count: nothing
    a.RemoveRange(0, 0);
    EXPECT_EQ(a.Count(), 10);
}

TEST_F(QuivArrayByRef, DetachHandsTheItemBackAndMayShrink)
{
    ArrayByRef<Item> a;
    Fill(a, 0, 48);
    std::vector<Item*> rest;
    for (std::int32_t k = 16; k < 48; ++k)
        rest.push_back(a[k]);
    a.DetachRange(16, 32); // leaves 16 in 48 slots: exactly the slack free, kept
    for (Item* item : rest)
        delete item;
    Item::deletions.clear();
    ASSERT_EQ(a.Capacity(), 48);
    ASSERT_EQ(a.Count(), 16);

    Item* taken = a.Detach(3);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->key, 3);
    EXPECT_TRUE(Deleted().empty());
    EXPECT_EQ(a.Count(), 15);
    EXPECT_EQ(a.Capacity(), 31); // 33 free slots: replaced by count + 16
    std::vector<int> expected = Span(0, 16);
    expected.erase(expected.begin() + 3);
    EXPECT_EQ(Keys(a), expected);

    // After the shrink, 15 items sit in 31 slots; taking one leaves 17 free, so no reallocation is
    // expected.
    Item* last = a.Detach(a.Count() - 1); // in place this time
    EXPECT_EQ(last->key, 15);
    EXPECT_EQ(a.Capacity(), 31);
    EXPECT_EQ(a.Count(), 14);
    delete taken;
    delete last;
    EXPECT_EQ(Deleted().size(), 2u);

    ArrayByRef<Item> single;
    Fill(single, 7, 8);
    Item* only = single.Detach(0);
    EXPECT_EQ(single.Count(), 0);
    EXPECT_EQ(single.Capacity(), 16);
    delete only;
}

TEST_F(QuivArrayByRef, ExactSearchThatFindsNothingDependsOnTheInstance)
{
    ArrayByRef<Item, NoMatch::Raise> handles;
    handles.SetCompare(CompareItems);
    ArrayByRef<Item> units;
    units.SetCompare(CompareItems);
    Item key(25, true);

    // Empty arrays.
    try {
        handles.Find(&key, true);
        ADD_FAILURE() << "an exact search of the empty table must raise";
    } catch (const ArrayByRef<Item>::Exception& e) {
        EXPECT_EQ(e.code, 2);
        EXPECT_STREQ(e.what(), "No exact match found during search");
    }
    // An inexact Find returns the insertion position, 0 for an empty array, under either policy.
    EXPECT_EQ(handles.Find(&key, false), 0);
    EXPECT_EQ(units.Find(&key, true), -1);
    EXPECT_EQ(units.Find(&key, false), 0);

    for (int k : {10, 20, 30}) {
        handles.Insert(new Item(k), append);
        units.Insert(new Item(k), append);
    }
    EXPECT_THROW(handles.Find(&key, true), QUIV::Exception);
    EXPECT_EQ(units.Find(&key, true), -1);
    // 25 falls between 20 and 30, so the position is 2 whichever policy applies.
    EXPECT_EQ(handles.Find(&key, false), 2);
    EXPECT_EQ(units.Find(&key, false), 2);
    Item present(20, true);
    EXPECT_EQ(handles.Find(&present, true), 1);
    EXPECT_EQ(units.Find(&present, true), 1);
}

TEST_F(QuivArrayByRef, InsertingAtTheSearchedPositionKeepsHandlesAscending)
{
    {
        ArrayByRef<Item, NoMatch::Raise> handles;
        handles.SetCompare(CompareItems);
        std::vector<int> inserted;
        for (int k = 0; k < 100; ++k) {
            // 7919 shares no factor with 1000, so k*7919 mod 1000 is distinct for k from 0 to 99:
            // 100 different handles between 1 and 1000. For example, k=1 gives 920 and k=2 gives
            // 839. The exact search below relies on this.
            const int handle = (k * 7919) % 1000 + 1;
            Item* record = new Item(handle);
            // Inserting at the position the inexact Find returns keeps the array ascending. The
            // Keys check compares it with the sorted list.
            handles.Insert(record, handles.Find(record, false));
            inserted.push_back(handle);
        }
        std::sort(inserted.begin(), inserted.end());
        EXPECT_EQ(Keys(handles), inserted);

        // Closing a handle: find it exactly, detach it, delete it.
        Item key(inserted[40], true);
        Item* closed = handles.Detach(handles.Find(&key, true));
        EXPECT_EQ(closed->key, inserted[40]);
        delete closed;
        // Key 25 exists once, so it is gone after the detach and the Raise policy must throw.
        EXPECT_THROW(handles.Find(&key, true), ArrayByRef<Item>::Exception);
        EXPECT_EQ(handles.Count(), 99);
    }
    int total = 0;
    for (const auto& entry : Deleted()) {
        EXPECT_EQ(entry.second, 1) << "handle " << entry.first;
        total += entry.second;
    }
    EXPECT_EQ(total, 100);
}

TEST_F(QuivArrayByRef, SortMovesPointersNotItems)
{
    // 11 shares no factor with 12, 13 or 60, so (k*11)%count is a permutation of 0 to count-1.
    // After sorting, the keys must equal Span.
    for (int count : {12, 13, 60}) {
        ArrayByRef<Item> a;
        a.SetCompare(CompareItems);
        std::set<const Item*> addresses;
        for (int k = 0; k < count; ++k) {
            Item* item = new Item((k * 11) % count);
            addresses.insert(item);
            a.Insert(item, append);
        }
        a.Sort();
        EXPECT_EQ(Keys(a), Span(0, count)) << count << " items";
        std::set<const Item*> after;
        for (std::int32_t k = 0; k < a.Count(); ++k)
            after.insert(a.At(k));
        EXPECT_EQ(after, addresses);
    }
    // The runs reuse keys 0 to 59, so the map holds 60 distinct keys once every array is
    // destroyed.
    EXPECT_EQ(Deleted().size(), 60u);
}

} // namespace
