#pragma once

#include "portable-core/decoderkernels/h264common/H2SlotRing.h"

#include <atomic>
#include <cstdint>

// The producer's side of an H2SlotRing. The consumer's position is loaded
// with acquire order and the producer's stored with release order, so a
// consumer on another thread sees a record whole once it sees the index move
// past it.
class H2FrontRing {
public:
    // Free slots: an empty ring (readIndex = writeIndex) has `capacity`.
    static int32_t FreeSlots(H2SlotRing& ring)
    {
        const int32_t read = std::atomic_ref<int32_t>(ring.readIndex).load(std::memory_order_acquire);
        int32_t free = read - ring.writeIndex;
        if (free <= 0)
            free += ring.capacity;
        return free;
    }

    // Room for a record of up to `minFree` slots. A record may not fill the
    // ring to the last slot: writeIndex landing on readIndex would read as an
    // empty ring, so at least one slot stays free.
    static bool HasRoom(H2SlotRing& ring)
    {
        return ring.base != nullptr && FreeSlots(ring) > ring.minFree;
    }

    static uint8_t* Record(const H2SlotRing& ring)
    {
        return ring.base + intptr_t(ring.writeIndex) * ring.slotSize;
    }

    // Hands on the record at writeIndex, `slots` long. One that ends at or
    // past `capacity` wraps: wrapIndex marks its end and writing goes on at 0.
    static void Advance(H2SlotRing& ring, int32_t slots)
    {
        const int32_t end = ring.writeIndex + slots;
        std::atomic_ref<int32_t> write(ring.writeIndex);
        if (end >= ring.capacity) {
            std::atomic_ref<int32_t>(ring.wrapIndex).store(end, std::memory_order_release);
            write.store(0, std::memory_order_release);
        } else {
            write.store(end, std::memory_order_release);
        }
    }
};
