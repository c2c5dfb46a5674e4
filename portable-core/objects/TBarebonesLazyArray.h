#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CBarebonesMallocAllocator.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/TGenericConstructionLocal.h"

// A growable array of counted pointers (or plain pointers) in one block,
// unsynchronised (its owner locks). Every slot of the block holds a valid
// element, null past the count, so a counted array holds one reference per
// non-null slot. Operations that can fail answer 0x8007000E when storage runs
// out, or the code of a failing element copy, and leave the array as it was.
template <class T, class Allocator = CBarebonesMallocAllocator>
class TBarebonesLazyArray {
public:
    TBarebonesLazyArray() = default;
    ~TBarebonesLazyArray() { Free(); }
    TBarebonesLazyArray(const TBarebonesLazyArray&) = delete;
    TBarebonesLazyArray& operator=(const TBarebonesLazyArray&) = delete;

    // Adds value at the end, making room for 16 first and then doubling.
    int32_t Append(const T& value)
    {
        if (mCount >= mCapacity) {
            T kept(value);  // value may be one of our own elements
            const int32_t code = Resize(2 * mCount <= 15 ? 16 : 2 * mCount);
            if (code != 0)
                return code;
            mItems[mCount] = std::move(kept);
        } else {
            mItems[mCount] = value;
        }
        ++mCount;
        return 0;
    }

    // A negative capacity doubles the current one; the current one does
    // nothing.
    int32_t Resize(int32_t capacity)
    {
        if (capacity < 0)
            capacity = 2 * mCapacity;
        if (capacity == mCapacity)
            return 0;
        return Realloc(mItems, std::min(mCount, capacity), capacity);
    }
    // The names the Metal object arrays use for Resize and Realloc.
    int32_t SetCapacity(int32_t capacity) { return Resize(capacity); }
    int32_t Reallocate(const T* source, int32_t keep, int32_t capacity) { return Realloc(source, keep, capacity); }

    // Builds a block of capacity slots holding the first keep elements of
    // source (this array's own elements move; others are copied) and null
    // after them; also copies another array's elements into an empty array.
    int32_t Realloc(const T* source, int32_t keep, int32_t capacity)
    {
        keep = std::max(keep, 0);
        capacity = std::max(capacity, keep);
        if (capacity <= 0 && mCapacity <= 0)
            return 0;
        void* block = nullptr;
        T* items = nullptr;
        if (capacity > 0) {
            block = Allocator::Allocate(static_cast<size_t>(capacity) * sizeof(T) + 16);
            if (!block)
                return kNoxResultOutOfMemory;
            items = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t{15});
        }

        const int32_t oldCount = mCount;
        const int32_t oldCapacity = mCapacity;
        mCount = 0;
        mCapacity = 0;
        const bool moveOwn = source != nullptr && source == mItems && keep <= oldCapacity;
        int32_t built = 0;
        int32_t code = 0;
        // Builds the next slot; false (with the code kept) when that fails.
        auto buildNext = [&](const T* element) {
            code = ConstructAt(items + built, element);
            if (code != 0)
                return false;
            ++built;
            return true;
        };
        if (source && keep > 0) {
            if (moveOwn) {
                MoveElements(items, mItems, keep);
                built = keep;
            } else {
                while (built < keep && buildNext(&source[built])) {
                }
            }
        }
        while (code == 0 && built < capacity && buildNext(nullptr)) {
        }
        if (code != 0) {
            if (moveOwn)
                for (int32_t i = 0; i < keep; ++i)
                    mItems[i] = std::move(items[i]);
            while (built > 0)
                std::destroy_at(items + --built);
            Allocator::Free(block);
            mCount = oldCount;
            mCapacity = oldCapacity;
            return code;
        }

        for (int32_t i = 0; i < oldCapacity; ++i)
            std::destroy_at(mItems + i);
        if (mBlock)
            Allocator::Free(mBlock);
        mBlock = block;
        mItems = items;
        mCount = keep;
        mCapacity = capacity;
        return 0;
    }

    // Grows to n slots when needed; otherwise releases the elements from the
    // last in use down to index n.
    int32_t SetCount(int32_t n)
    {
        n = std::max(n, 0);
        if (n > mCapacity) {
            const int32_t code = Resize(n);
            if (code != 0)
                return code;
        } else {
            for (int32_t i = mCount - 1; i >= n; --i)
                mItems[i] = T();
        }
        mCount = n;
        return 0;
    }

    // Moves every later element one slot down; an index outside the count
    // does nothing.
    void RemoveAt(int32_t index)
    {
        if (index < 0 || index >= mCount)
            return;
        for (int32_t i = index; i + 1 < mCount; ++i)
            mItems[i] = mItems[i + 1];
        SetCount(mCount - 1);
    }

    // Releases every slot and frees the block. The count and capacity go back
    // to 0 as well: an array used again after Free (a Metal frame refills its
    // texture list so) would otherwise write through a null block.
    void Free()
    {
        if (mBlock) {
            for (int32_t i = 0; i < mCapacity; ++i)
                std::destroy_at(mItems + i);
            Allocator::Free(mBlock);
        }
        mItems = nullptr;
        mBlock = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    int32_t GetCount() const { return mCount; }
    int32_t GetCapacity() const { return mCapacity; }
    T* GetItems() const { return mItems; }
    const void* GetBlock() const { return mBlock; }
    T& operator[](int32_t index) const { return mItems[index]; }

private:
    // Moves count elements into the raw slots at destination; a move does
    // not fail. The moved-from elements stay valid and go with their block.
    static void MoveElements(T* destination, T* source, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            ::new (static_cast<void*>(destination + i)) T(std::move(source[i]));
    }

    // Builds one slot in place through the generic construction: a copy of
    // *source, or an empty element.
    static int32_t ConstructAt(T* slot, const T* source)
    {
        CGenericConstructionPars pars;
        pars.placement = slot;
        if (source)
            TGenericConstructionLocal<T, const T&>::Construct(pars, *source);
        else
            TGenericConstructionLocal<T>::Construct(pars);
        return static_cast<int32_t>(pars.resultCode);
    }

    T* mItems = nullptr;
    void* mBlock = nullptr;
    int32_t mCount = 0;
    int32_t mCapacity = 0;
};
