#pragma once

#include "engine/buffers/KTAVMemoryPoolEntry.h"

#include <cstdint>
#include <string>

// What one thread remembers of one pool's entries: the blocks it freed (which
// it may take again without the pool's mutex) and the blocks it holds (so
// that its release needs no lookup). A record copies what the thread needs of
// its entry, taken while the entry was the thread's, and the state word of
// that moment; a record whose entry has changed since fails the entry's
// compare-and-swap and is dropped. Only its own thread touches it. Records
// stay in their slot from hand-out to release and back: only their kind
// changes.
template <typename TBuffer, typename TConfig>
class KTAVMemoryPoolThreadCache {
public:
    using Entry = KTAVMemoryPoolEntry<TBuffer, TConfig>;
    static constexpr int kSlots = 16;

    struct Record {
        Entry* entry = nullptr;
        uint64_t state = 0;
        int32_t reuseClass = 0;
        TConfig config{};
        std::string owner;
    };

    // The slots of free and of held records, one bit each; a slot in
    // neither is empty. Kept apart from the records so that the searches
    // read a line or two.
    uint32_t mFreeSlots = 0;
    uint32_t mHeldSlots = 0;
    TBuffer mBuffer[kSlots] = {};
    int32_t mIndex[kSlots] = {};
    Record mRecord[kSlots];

    static uint32_t Bit(int slot) { return uint32_t{1} << slot; }
    bool IsFree(int slot) const { return (mFreeSlots & Bit(slot)) != 0; }
    void MakeFree(int slot) { mFreeSlots |= Bit(slot), mHeldSlots &= ~Bit(slot); }
    void MakeHeld(int slot) { mHeldSlots |= Bit(slot), mFreeSlots &= ~Bit(slot), mLastHeld = slot; }
    void MakeEmpty(int slot) { mHeldSlots &= ~Bit(slot), mFreeSlots &= ~Bit(slot); }

    // The slot of the latest hand-out: most blocks go back before the next.
    int mLastHeld = 0;

    // The slot holding buffer, or -1.
    int FindHeld(TBuffer buffer) const
    {
        if (mBuffer[mLastHeld] == buffer && (mHeldSlots & Bit(mLastHeld)) != 0)
            return mLastHeld;
        for (uint32_t slots = mHeldSlots; slots != 0; slots &= slots - 1) {
            const int slot = __builtin_ctz(slots);
            if (mBuffer[slot] == buffer)
                return slot;
        }
        return -1;
    }

    // The slot for a block newly held: its earlier record, an empty slot,
    // or one whose record gives way (pickVictim).
    template <typename PickVictim>
    int SlotFor(TBuffer buffer, PickVictim pickVictim)
    {
        const uint32_t used = mFreeSlots | mHeldSlots;
        for (uint32_t slots = used; slots != 0; slots &= slots - 1) {
            const int slot = __builtin_ctz(slots);
            if (mBuffer[slot] == buffer)
                return slot;
        }
        const uint32_t empty = ~used & ((uint32_t{1} << kSlots) - 1);
        return empty != 0 ? __builtin_ctz(empty) : pickVictim();
    }
};
