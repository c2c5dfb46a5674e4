#pragma once

#include "portable-core/decoderkernels/h264common/H2MacroblockRecord.h"
#include "portable-core/decoderkernels/h264common/H2SlotRing.h"

#include <cstdint>
#include <vector>

// The consumer's side of a macroblock ring, as a back end reads it: records
// from readIndex up to the producer's writeIndex (loaded with acquire order),
// 55 slots when flags bit 26 is set and 4 otherwise, going on at slot 0 after
// the record that ends at wrapIndex. Handing a record back stores readIndex
// with release order.
class CH2HostRingReader {
public:
    explicit CH2HostRingReader(H2SlotRing& ring) : mRing(ring) {}

    // The oldest unread record, or null when the ring is empty.
    const H2MacroblockRecord* Peek() const;

    // Hands the record Peek gave back to the producer; false (nothing
    // released) when the ring is empty or a record runs past `capacity`
    // without ending at wrapIndex.
    bool Release();

    // A record's bytes, as many as its slots, with the alignment gap before
    // the cursors (which no kernel writes) zeroed.
    static std::vector<uint8_t> RecordBytes(const H2MacroblockRecord& record);

    // Records read so far.
    int64_t Count() const { return mCount; }

private:
    H2SlotRing& mRing;
    int64_t mCount = 0;
};
