// Growable array of elements held by value. It grows by a fixed step (never doubling), gives
// storage back only when more than a slack of slots is free, and, once its owner sets a compare
// function, supports binary search and sorting.
//
// Every slot of storage holds a default-constructed T (left uninitialised for plain records);
// elements move between slots by assignment. Indexes are the caller's responsibility: they are
// checked by assertions in debug builds only.
#ifndef BRINDLEX_QUIV_ARRAYBYVAL_H
#define BRINDLEX_QUIV_ARRAYBYVAL_H

#include "quiv/ArrayCore.h"

#include <cassert>
#include <cstdint>

namespace QUIV {

template <class T>
class ArrayByVal {
public:
    // Negative when a sorts before b, zero when equal, positive when after.
    using CompareFunction = std::int32_t (*)(const T* a, const T* b);

    explicit ArrayByVal(std::int32_t initialCapacity = 0, std::int32_t growBy = 16, std::int32_t shrinkSlack = 32)
        : store(growBy, shrinkSlack)
    {
        store.SetCapacity(initialCapacity, false);
    }

    ArrayByVal(const ArrayByVal& other) : store(other.store.growBy, other.store.shrinkSlack), compare(other.compare)
    {
        store.CopyFrom(other.store);
    }

    // Takes the other's elements and compare function; keeps this array's growth step and slack.
    ArrayByVal& operator=(const ArrayByVal& other)
    {
        if (this != &other) {
            compare = other.compare;
            store.CopyFrom(other.store);
        }
        return *this;
    }

    virtual ~ArrayByVal() = default;

    // No check for a missing function: only arrays given one are searched or sorted.
    virtual std::int32_t Compare(const T* a, const T* b) const
    {
        assert(compare);
        return compare(a, b);
    }

    void SetCompare(CompareFunction function) { compare = function; }

    // Replaces the storage by one of n slots (none for 0), cutting count to n. Negative n
    // raises std::bad_alloc.
    void SetCapacity(std::int32_t n, bool keep) { store.SetCapacity(n, keep); }

    // Storage of exactly n slots, n in use. Added slots hold whatever the storage holds there:
    // the caller fills them.
    void SetCount(std::int32_t n)
    {
        store.SetCapacity(n, true);
        store.count = n;
    }

    std::int32_t Count() const { return store.count; }
    std::int32_t Capacity() const { return store.capacity; }
    std::int32_t GrowBy() const { return store.growBy; }
    std::int32_t ShrinkSlack() const { return store.shrinkSlack; }

    T* At(std::int32_t i)
    {
        assert(i >= 0 && i < store.count);
        return store.items + i;
    }
    const T* At(std::int32_t i) const
    {
        assert(i >= 0 && i < store.count);
        return store.items + i;
    }
    T& operator[](std::int32_t i) { return *At(i); }
    const T& operator[](std::int32_t i) const { return *At(i); }

    // Copies x in at index i; an index past the end (2147483647 by convention) appends.
    void Insert(const T& x, std::int32_t i) { store.Insert(x, i); }

    // Removes up to n elements from index f; out-of-range parts of the range are ignored.
    void RemoveRange(std::int32_t f, std::int32_t n)
    {
        if (store.ClampRange(f, n))
            store.CloseGap(f, n);
    }

    bool CanShrink() const { return store.CanShrink(); }

    // Exact: the index of an equal element or -1. Otherwise: the index where inserting the key
    // keeps the order (0..count).
    std::int32_t Find(const T* key, bool exact) const
    {
        return store.Find(
            key, exact, [](const T& slot) { return &slot; },
            [this](const T* a, const T* b) { return Compare(a, b); });
    }

    // Ascending order of Compare; not stable.
    void Sort()
    {
        store.Sort([](const T& slot) { return &slot; }, [this](const T* a, const T* b) { return Compare(a, b); });
    }

private:
    detail::SlotStore<T> store;
    CompareFunction compare = nullptr;
};

} // namespace QUIV

#endif
