/*
 * Reads macroblock records in place from a ring shared with a producer: Peek finds the oldest one
 * and Release moves the read index past it. A record must be used before it is released, as its
 * slots may then be overwritten.
 */
#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

const H2MacroblockRecord* CH2HostRingReader::Peek() const
{
    const int32_t write = std::atomic_ref<int32_t>(mRing.writeIndex).load(std::memory_order_acquire);
    // Relaxed is enough, since the index is advanced by this side.
    const int32_t read = std::atomic_ref<int32_t>(mRing.readIndex).load(std::memory_order_relaxed);
    if (read == write)
        return nullptr;
    return reinterpret_cast<const H2MacroblockRecord*>(mRing.base + intptr_t(read) * mRing.slotSize);
}

bool CH2HostRingReader::Release()
{
    const H2MacroblockRecord* record = Peek();
    if (record == nullptr)
        return false;
    std::atomic_ref<int32_t> read(mRing.readIndex);
    int32_t next = read.load(std::memory_order_relaxed) + H2MacroblockRecord::SlotsFor(record->flags);
    // Nothing is stored before this check, so a false return leaves the index and the count
    // unchanged.
    if (next >= mRing.capacity) {
        // The producer wrapped after this record and marked where it ended.
        if (next != std::atomic_ref<int32_t>(mRing.wrapIndex).load(std::memory_order_acquire))
            return false;
        next = 0;
    }
    read.store(next, std::memory_order_release);
    ++mCount;
    return true;
}

std::vector<uint8_t> CH2HostRingReader::RecordBytes(const H2MacroblockRecord& record)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    std::vector<uint8_t> out(bytes, bytes + H2MacroblockRecord::SlotsFor(record.flags) * kH2RecordSlotBytes);
    // Zeroing the gap lets records be compared byte by byte.
    const size_t gap = offsetof(H2MacroblockRecord, intraModes) + sizeof(record.intraModes);
    std::fill(out.begin() + gap, out.begin() + offsetof(H2MacroblockRecord, mcList1Luma), 0);
    return out;
}
