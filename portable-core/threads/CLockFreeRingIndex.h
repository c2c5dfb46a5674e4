#pragma once

#include <atomic>
#include <cstdint>

// Lock-free reserve and commit counters of a ring with any number of writers
// and readers. Counters only grow; a position is counter & (capacity - 1).
// Commits publish in reserve order: a committed counter moves only when no
// reservation is outstanding.
class CLockFreeRingIndex {
public:
    // The capacity must be a power of two, else the int -1 is thrown.
    explicit CLockFreeRingIndex(int32_t capacity);

    // The position of n reserved bytes, or -1 when the ring has no room.
    int32_t ReserveWrite(int32_t n);
    void CommitWrite(int32_t n);
    // The position of n reserved queued bytes, or -1 when fewer are queued.
    int32_t ReserveRead(int32_t n);
    void CommitRead(int32_t n);
    // Committed bytes not yet reserved for reading.
    int32_t Available() const;

    int32_t Capacity() const { return mCapacity; }

private:
    // Reserves the range that starts at the reserved counter r when fits(r).
    template <class Fits>
    int32_t ReserveWriteIf(int32_t n, Fits fits);
    template <class Fits>
    int32_t ReserveReadIf(int32_t n, Fits fits);

    // Each counter on its own 128-byte line, so that writers and readers do
    // not share cache lines.
    struct alignas(128) Counter {
        std::atomic<uint32_t> value{0};
    };

    static void Commit(Counter& done, const Counter& reserved, Counter& committed, int32_t n);

    int32_t mCapacity;
    Counter mReadCommitted;
    Counter mReadDone;
    Counter mReadReserved;
    Counter mWriteCommitted;
    Counter mWriteDone;
    Counter mWriteReserved;
};

template <class Fits>
int32_t CLockFreeRingIndex::ReserveWriteIf(int32_t n, Fits fits)
{
    uint32_t r = mWriteReserved.value.load(std::memory_order_acquire);
    for (;;) {
        if (!fits(r)) return -1;
        if (mWriteReserved.value.compare_exchange_weak(r, r + static_cast<uint32_t>(n), std::memory_order_acq_rel,
                                                       std::memory_order_acquire))
            return static_cast<int32_t>(r & static_cast<uint32_t>(mCapacity - 1));
    }
}

template <class Fits>
int32_t CLockFreeRingIndex::ReserveReadIf(int32_t n, Fits fits)
{
    uint32_t r = mReadReserved.value.load(std::memory_order_acquire);
    for (;;) {
        if (!fits(r)) return -1;
        if (mReadReserved.value.compare_exchange_weak(r, r + static_cast<uint32_t>(n), std::memory_order_acq_rel,
                                                      std::memory_order_acquire))
            return static_cast<int32_t>(r & static_cast<uint32_t>(mCapacity - 1));
    }
}
