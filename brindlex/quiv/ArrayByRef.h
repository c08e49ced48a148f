// Growable array of pointers to items, on the same growth, shrink, search and sort rules as
// ArrayByVal. An owning array deletes the items whose pointers it gives up (RemoveRange,
// SetCapacity below the count, destruction); Detach and DetachRange hand pointers back without
// deleting. The array is never copied.
//
// What an exact Find that finds nothing does is fixed per instance by the second template
// argument: return -1 (the default) or raise ArrayByRef<T>::Exception with code 2, as the
// handle table does:
//     QUIV::ArrayByRef<GameByHandle, QUIV::NoMatch::Raise> handles;
//     catch (const QUIV::ArrayByRef<GameByHandle>::Exception& e) ...
#ifndef BRINDLEX_QUIV_ARRAYBYREF_H
#define BRINDLEX_QUIV_ARRAYBYREF_H

#include "quiv/ArrayCore.h"
#include "quiv/Exception.h"

#include <cassert>
#include <cstdint>

namespace QUIV {

enum class NoMatch { ReturnMinusOne, Raise };

template <class T, NoMatch onNoMatch = NoMatch::ReturnMinusOne>
class ArrayByRef {
public:
    // The same type for every array over T, whatever its search behaviour.
    using Exception = ArrayByRefException<T>;
    // Takes two item pointers: negative, zero or positive as for ArrayByVal.
    using CompareFunction = std::int32_t (*)(const T* a, const T* b);

    explicit ArrayByRef(std::int32_t initialCapacity = 0, std::int32_t growBy = 16, std::int32_t shrinkSlack = 32)
        : store(growBy, shrinkSlack)
    {
        SetCapacity(initialCapacity);
    }

    ArrayByRef(const ArrayByRef&) = delete;
    ArrayByRef& operator=(const ArrayByRef&) = delete;

    virtual ~ArrayByRef()
    {
        if (ownsItems)
            RemoveRange(0, INT32_MAX);
    }

    virtual std::int32_t Compare(const T* a, const T* b) const
    {
        assert(compare);
        return compare(a, b);
    }

    void SetCompare(CompareFunction function) { compare = function; }
    void SetOwnsItems(bool owns) { ownsItems = owns; }
    bool OwnsItems() const { return ownsItems; }

    // Keeps the pointers in use; below the count an owning array deletes the items cut off.
    void SetCapacity(std::int32_t n)
    {
        if (n == store.capacity)
            return;
        if (n < 0)
            throw std::bad_alloc();
        if (n < store.count) {
            if (ownsItems)
                DeleteItems(n, store.count - n);
            store.count = n;
        }
        store.SetCapacity(n, true);
    }

    std::int32_t Count() const { return store.count; }
    std::int32_t Capacity() const { return store.capacity; }
    std::int32_t GrowBy() const { return store.growBy; }
    std::int32_t ShrinkSlack() const { return store.shrinkSlack; }

    T* At(std::int32_t i) const
    {
        assert(i >= 0 && i < store.count);
        return store.items[i];
    }
    T* operator[](std::int32_t i) const { return At(i); }

    // Stores the pointer at index i (past the end appends); an owning array now owns the item.
    void Insert(T* item, std::int32_t i) { store.Insert(item, i); }

    // Deletes up to n items from index f and removes their pointers.
    void RemoveRange(std::int32_t f, std::int32_t n)
    {
        if (!store.ClampRange(f, n))
            return;
        DeleteItems(f, n);
        store.CloseGap(f, n);
    }

    // Removes up to n pointers from index f without deleting their items.
    void DetachRange(std::int32_t f, std::int32_t n)
    {
        if (store.ClampRange(f, n))
            store.CloseGap(f, n);
    }

    // Removes the pointer at index i and returns it; the caller owns the item.
    T* Detach(std::int32_t i)
    {
        assert(i >= 0 && i < store.count);
        T* item = store.items[i];
        store.CloseGap(i, 1);
        return item;
    }

    bool CanShrink() const { return store.CanShrink(); }

    // As ArrayByVal::Find, with the key given as an item that holds the compared fields.
    std::int32_t Find(const T* key, bool exact) const
    {
        const std::int32_t index = store.Find(
            key, exact, [](T* const& slot) -> const T* { return slot; },
            [this](const T* a, const T* b) { return Compare(a, b); });
        if constexpr (onNoMatch == NoMatch::Raise) {
            if (index < 0)
                throw Exception(2);
        }
        return index;
    }

    // Sorts the pointers; the items never move.
    void Sort()
    {
        store.Sort([](T* const& slot) -> const T* { return slot; },
                   [this](const T* a, const T* b) { return Compare(a, b); });
    }

private:
    void DeleteItems(std::int32_t f, std::int32_t n)
    {
        for (std::int32_t k = f; k < f + n; ++k)
            delete store.items[k]; // null pointers are skipped by delete itself
    }

    detail::SlotStore<T*> store;
    bool ownsItems = true;
    CompareFunction compare = nullptr;
};

} // namespace QUIV

#endif
