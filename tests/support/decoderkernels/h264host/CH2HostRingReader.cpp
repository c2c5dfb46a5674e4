#include "tests/support/decoderkernels/h264host/CH2HostRingReader.h"

#include <atomic>

const H2MacroblockRecord* CH2HostRingReader::Peek() const
{
    const int32_t write = std::atomic_ref<int32_t>(mRing.writeIndex).load(std::memory_order_acquire);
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
