#pragma once

#include <cstdint>

// A byte buffer of fixed size that keeps its data in at most two contiguous
// regions, so a writer always gets one contiguous free block and a reader
// one contiguous filled block without copies across the wrap. Region A is
// read first; region B, when it exists, starts at offset 0 before A.
//
// Writing: Reserve, fill up to the reserved size, Commit what was filled.
// Reading: GetContiguousBlock, use up to its size, Decommit what was used.
// It takes no lock: one writer and one reader only when their owner orders
// their calls.
class KTAVBipBuffer {
public:
    KTAVBipBuffer() = default;
    // A deep copy: a block of its own with the same contents and regions.
    KTAVBipBuffer(const KTAVBipBuffer& other);
    KTAVBipBuffer& operator=(const KTAVBipBuffer& other);
    // Frees the block.
    ~KTAVBipBuffer();

    // A new empty block of size bytes, replacing any earlier one. False for
    // size 0 (nothing changes) or when no block can be had (then there is
    // none).
    bool Allocate(uint64_t size);
    void Free();
    // Empties both regions and the reservation; keeps the block.
    void Clear();

    // The largest contiguous free block in the place the regions allow, cut
    // to requested; *reserved receives its size. Null (reserved untouched)
    // when there is no room there.
    uint8_t* Reserve(uint64_t requested, uint64_t* reserved);
    // Makes size of the reserved bytes readable (no more than were
    // reserved); 0 drops the reservation.
    void Commit(uint64_t size);
    // The first readable bytes; null with *size 0 when nothing is committed.
    uint8_t* GetContiguousBlock(uint64_t* size);
    // Gives back size bytes of the first block; at its end region B becomes
    // the first block.
    void Decommit(uint64_t size);

    uint64_t GetCommittedSize() const { return mRegionASize + mRegionBSize; }
    uint64_t GetReservationSize() const { return mReserveSize; }
    uint64_t GetBufferSize() const { return mBufferSize; }
    bool IsAllocated() const { return mBuffer != nullptr; }
    uint64_t GetFreeSpaceBeforeA() const { return mRegionAStart - mRegionBStart - mRegionBSize; }
    uint64_t GetSpaceAfterA() const { return mBufferSize - mRegionAStart - mRegionASize; }

private:
    void CopyFrom(const KTAVBipBuffer& other);

    uint8_t* mBuffer = nullptr;
    uint64_t mRegionAStart = 0;
    uint64_t mRegionASize = 0;
    uint64_t mRegionBStart = 0;
    uint64_t mRegionBSize = 0;
    uint64_t mBufferSize = 0;
    uint64_t mReserveStart = 0;
    uint64_t mReserveSize = 0;
};
