#pragma once

#include <cstdint>

// A single-producer, single-consumer ring of fixed-size slots. A record
// occupies consecutive slots and is never split: the last record before a wrap
// may run past `capacity` into the margin behind it, and `wrapIndex` tells the
// consumer where that data ended. The producer stores `writeIndex` and
// `wrapIndex` with release order; the consumer stores `readIndex` likewise.
struct H2SlotRing {
    uint8_t* base;        // first slot
    int32_t slotSize;     // bytes per slot
    int32_t capacity;     // slots in the ring, margin not counted
    int32_t minFree;      // free slots the producer needs before it starts a record
    int32_t readIndex;    // consumer's position; the producer only reads it
    int32_t writeIndex;   // producer's position
    int32_t wrapIndex;    // where the last record before the latest wrap ended
};
static_assert(sizeof(H2SlotRing) == 32);
