#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The way back from a pooled block to its entry: an open-addressing table from
// block pointer to entry index (linear probing, at most half full), so that a
// release finds its entry in a probe or two. Not synchronised: the pool's
// mutex guards it.
template <typename TBuffer>
class KTAVMemoryPoolIndex {
public:
    // The entry index of buffer, or -1.
    int32_t Find(TBuffer buffer) const
    {
        if (mSlots.empty())
            return -1;
        for (size_t slot = Home(buffer);; slot = Next(slot)) {
            const Slot& s = mSlots[slot];
            if (s.buffer == buffer)
                return s.index;
            if (s.buffer == TBuffer{})
                return -1;
        }
    }

    // buffer (not null, not yet present) leads to index.
    void Insert(TBuffer buffer, int32_t index)
    {
        if ((mCount + 1) * 2 > mSlots.size())
            Grow();
        size_t slot = Home(buffer);
        while (mSlots[slot].buffer != TBuffer{})
            slot = Next(slot);
        mSlots[slot] = Slot{buffer, index};
        ++mCount;
    }

    void Erase(TBuffer buffer)
    {
        if (mSlots.empty())
            return;
        size_t slot = Home(buffer);
        while (mSlots[slot].buffer != buffer) {
            if (mSlots[slot].buffer == TBuffer{})
                return;
            slot = Next(slot);
        }
        // Backward-shift deletion: later members of the probe run move up so
        // that no run is broken by the hole.
        size_t hole = slot;
        for (size_t next = Next(hole);; next = Next(next)) {
            if (mSlots[next].buffer == TBuffer{})
                break;
            const size_t home = Home(mSlots[next].buffer);
            const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
            if (!stays) {
                mSlots[hole] = mSlots[next];
                hole = next;
            }
        }
        mSlots[hole] = Slot{};
        --mCount;
    }

    void Clear()
    {
        mSlots.clear();
        mCount = 0;
    }

private:
    struct Slot {
        TBuffer buffer{};
        int32_t index = -1;
    };

    size_t Home(TBuffer buffer) const
    {
        const auto key = reinterpret_cast<uintptr_t>(buffer);
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (mSlots.size() - 1);
    }
    size_t Next(size_t slot) const { return (slot + 1) & (mSlots.size() - 1); }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(mSlots);
        mSlots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mCount = 0;
        for (const Slot& s : old) {
            if (s.buffer != TBuffer{})
                Insert(s.buffer, s.index);
        }
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
};
