#include "portable-core/threads/CLockFreeRingIndex.h"

CLockFreeRingIndex::CLockFreeRingIndex(int32_t capacity) : mCapacity(capacity)
{
    if (capacity <= 0 || (capacity & (capacity - 1)) != 0) throw -1;
}

int32_t CLockFreeRingIndex::ReserveWrite(int32_t n)
{
    if (n < 0) return -1;
    return ReserveWriteIf(n, [&](uint32_t r) {
        const uint32_t readCommitted = mReadCommitted.value.load(std::memory_order_acquire);
        return static_cast<int64_t>(n) + static_cast<int32_t>(r - readCommitted) < mCapacity;
    });
}

int32_t CLockFreeRingIndex::ReserveRead(int32_t n)
{
    if (n < 0) return -1;
    return ReserveReadIf(n, [&](uint32_t r) {
        const uint32_t writeCommitted = mWriteCommitted.value.load(std::memory_order_acquire);
        return static_cast<int32_t>(writeCommitted - r) >= n;
    });
}

void CLockFreeRingIndex::Commit(Counter& done, const Counter& reserved, Counter& committed, int32_t n)
{
    const uint32_t d = done.value.fetch_add(static_cast<uint32_t>(n), std::memory_order_acq_rel) +
                       static_cast<uint32_t>(n);
    if (d != reserved.value.load(std::memory_order_acquire)) return;
    // Raise the committed counter to d, never lowering it.
    uint32_t c = committed.value.load(std::memory_order_acquire);
    while (static_cast<int32_t>(d - c) > 0 &&
           !committed.value.compare_exchange_weak(c, d, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

void CLockFreeRingIndex::CommitWrite(int32_t n) { Commit(mWriteDone, mWriteReserved, mWriteCommitted, n); }

void CLockFreeRingIndex::CommitRead(int32_t n) { Commit(mReadDone, mReadReserved, mReadCommitted, n); }

int32_t CLockFreeRingIndex::Available() const
{
    const int32_t available = static_cast<int32_t>(mWriteCommitted.value.load(std::memory_order_acquire) -
                                                   mReadReserved.value.load(std::memory_order_acquire));
    return available > 0 ? available : 0;
}
