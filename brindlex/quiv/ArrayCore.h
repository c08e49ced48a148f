// The storage rules shared by ArrayByVal (slots hold elements) and ArrayByRef (slots hold item
// pointers): growth by a fixed step, shrinking only past a slack, the binary search and the sort.
// Slots are whole objects of new[] storage (default-constructed), moved between positions by
// assignment; only the owning array decides what a slot means.
#ifndef BRINDLEX_QUIV_ARRAYCORE_H
#define BRINDLEX_QUIV_ARRAYCORE_H

#include "quiv/Random.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>

namespace QUIV::detail {

// Parts shorter than this are left to the final insertion pass.
inline constexpr std::int32_t quickSortThreshold = 12;

template <class Slot>
class SlotStore {
public:
    SlotStore(std::int32_t growStep, std::int32_t slack) : growBy(growStep), shrinkSlack(slack) {}
    SlotStore(const SlotStore&) = delete;
    SlotStore& operator=(const SlotStore&) = delete;
    ~SlotStore() { delete[] items; }

    static Slot* Allocate(std::int64_t n)
    {
        if (n < 0 || n > INT32_MAX)
            throw std::bad_alloc();
        return n ? new Slot[static_cast<std::size_t>(n)] : nullptr;
    }

    bool CanShrink() const { return shrinkSlack != 0 && noShrink == 0; }

    void SetCapacity(std::int32_t n, bool keep)
    {
        if (n == capacity)
            return;
        std::unique_ptr<Slot[]> fresh(Allocate(n));
        if (n < count)
            count = n;
        if (keep)
            for (std::int32_t k = 0; k < count; ++k)
                fresh[k] = std::move(items[k]);
        delete[] items;
        items = fresh.release();
        capacity = n;
    }

    // Makes this store an element-by-element copy of another (storage of exactly its count).
    void CopyFrom(const SlotStore& other)
    {
        SetCapacity(other.count, false);
        for (std::int32_t k = 0; k < other.count; ++k)
            items[k] = other.items[k];
        count = other.count;
    }

    void Insert(const Slot& x, std::int32_t i)
    {
        assert(i >= 0);
        if (i > count)
            i = count;
        if (count >= capacity) {
            // A step below 1 would leave no room for the new element.
            const std::int64_t grown = static_cast<std::int64_t>(capacity) + (growBy > 0 ? growBy : 1);
            std::unique_ptr<Slot[]> fresh(Allocate(grown));
            fresh[i] = x; // first: x may be one of the elements about to move
            for (std::int32_t k = 0; k < i; ++k)
                fresh[k] = std::move(items[k]);
            for (std::int32_t k = i; k < count; ++k)
                fresh[k + 1] = std::move(items[k]);
            delete[] items;
            items = fresh.release();
            capacity = static_cast<std::int32_t>(grown);
        } else if (Holds(&x)) {
            Slot copy(x);
            ShiftUp(i);
            items[i] = std::move(copy);
        } else {
            ShiftUp(i);
            items[i] = x;
        }
        ++count;
    }

    // Cuts a removal range to the elements in use; false when nothing is left to remove.
    bool ClampRange(std::int32_t f, std::int32_t& n) const
    {
        assert(f >= 0);
        if (f >= count)
            return false;
        if (static_cast<std::int64_t>(f) + n > count)
            n = count - f;
        return n > 0;
    }

    // Takes the n slots from f out of use (the range is already clamped), shrinking the storage
    // when more than the slack would stay free.
    void CloseGap(std::int32_t f, std::int32_t n)
    {
        count -= n;
        if (static_cast<std::int64_t>(capacity) - count > shrinkSlack && CanShrink()) {
            const std::int64_t smaller = count ? static_cast<std::int64_t>(count) + (growBy > 0 ? growBy : 0) : 0;
            std::unique_ptr<Slot[]> fresh;
            try {
                fresh.reset(Allocate(smaller));
            } catch (const std::bad_alloc&) {
                // Keeping the larger storage is always correct; only its size is lost.
                MoveDown(f, n);
                return;
            }
            for (std::int32_t k = 0; k < f; ++k)
                fresh[k] = std::move(items[k]);
            for (std::int32_t k = f; k < count; ++k)
                fresh[k] = std::move(items[k + n]);
            delete[] items;
            items = fresh.release();
            capacity = static_cast<std::int32_t>(smaller);
        } else {
            MoveDown(f, n);
        }
    }

    // Binary search. view turns a slot into the element pointer that cmp takes.
    template <class Elem, class View, class Cmp>
    std::int32_t Find(const Elem* key, bool exact, View view, Cmp cmp) const
    {
        if (count == 0)
            return exact ? -1 : 0;
        std::int32_t lo = 0;
        std::int32_t hi = count - 1;
        while (hi - lo > 1) {
            const std::int32_t mid = (lo + hi) / 2;
            const std::int32_t c = cmp(key, view(items[mid]));
            if (c == 0)
                return mid;
            if (c > 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (exact) {
            if (cmp(view(items[lo]), key) == 0)
                return lo;
            if (cmp(key, view(items[hi])) == 0)
                return hi;
            return -1;
        }
        if (cmp(view(items[lo]), key) >= 0)
            return lo;
        if (cmp(key, view(items[hi])) > 0)
            return hi + 1;
        return hi;
    }

    template <class View, class Cmp>
    void Sort(View view, Cmp cmp)
    {
        if (count > quickSortThreshold) {
            QuickSort(0, count - 1, view, cmp);
            InsertionSort(0, count - 1, view, cmp);
        } else if (count >= 2) {
            InsertionSort(0, count - 1, view, cmp);
        }
    }

    std::int32_t noShrink = 0;
    Slot* items = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t growBy;
    std::int32_t shrinkSlack;

private:
    bool Holds(const Slot* p) const
    {
        const std::less<const Slot*> before;
        return items && !before(p, items) && before(p, items + capacity);
    }

    void ShiftUp(std::int32_t i)
    {
        for (std::int32_t k = count; k > i; --k)
            items[k] = std::move(items[k - 1]);
    }

    void MoveDown(std::int32_t f, std::int32_t n)
    {
        for (std::int32_t k = f; k < count; ++k)
            items[k] = std::move(items[k + n]);
    }

    void Swap(std::int32_t a, std::int32_t b)
    {
        if (a == b)
            return;
        Slot temp(std::move(items[a]));
        items[a] = std::move(items[b]);
        items[b] = std::move(temp);
    }

    template <class View, class Cmp>
    void QuickSort(std::int32_t lo, std::int32_t hi, View view, Cmp cmp)
    {
        // A random pivot (never the last element) keeps sorted input from degrading.
        const std::int32_t p = randomGenerator.Range(lo, hi);
        const Slot pivot(items[p]);
        Swap(p, hi);
        std::int32_t i = lo - 1;
        std::int32_t j = hi + 1;
        for (;;) {
            do
                ++i;
            while (cmp(view(pivot), view(items[i])) > 0);
            do
                --j;
            while (cmp(view(items[j]), view(pivot)) > 0);
            if (j > i)
                Swap(i, j);
            else
                break;
        }
        Swap(i, hi);
        if (i - lo >= quickSortThreshold)
            QuickSort(lo, i - 1, view, cmp);
        if (hi - j >= quickSortThreshold)
            QuickSort(j + 1, hi, view, cmp);
    }

    template <class View, class Cmp>
    void InsertionSort(std::int32_t lo, std::int32_t hi, View view, Cmp cmp)
    {
        for (std::int32_t k = lo + 1; k <= hi; ++k) {
            Slot v(std::move(items[k]));
            std::int32_t m = k;
            while (m > lo && cmp(view(items[m - 1]), view(v)) > 0) {
                items[m] = std::move(items[m - 1]);
                --m;
            }
            items[m] = std::move(v);
        }
    }
};

} // namespace QUIV::detail

#endif
