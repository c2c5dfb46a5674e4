#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/threads/NoxSpinBackoff.h"

// A cell holding one reference to a counted T, read and replaced from any
// thread without a lock. A reader owns the cell (it holds the busy marker 1)
// only while it adds its reference, so a writer can never release the value
// between a reader's load and its new reference.
template <class T>
class TAtomicCountedPtr {
public:
    TAtomicCountedPtr() = default;
    ~TAtomicCountedPtr() { Replace(nullptr); }
    TAtomicCountedPtr(const TAtomicCountedPtr&) = delete;
    TAtomicCountedPtr& operator=(const TAtomicCountedPtr&) = delete;

    // A new reference to the value, or null.
    CCountedPtr<T> Take() const
    {
        uintptr_t word = mCell.exchange(kBusy, std::memory_order_acq_rel);
        for (int attempt = 0; word == kBusy; ++attempt) {
            SpinBackoff(attempt);
            word = mCell.exchange(kBusy, std::memory_order_acq_rel);
        }
        CCountedPtr<T> result(reinterpret_cast<T*>(word));
        mCell.exchange(word, std::memory_order_acq_rel);
        return result;
    }

    // Stores value (its reference passes to the cell) and releases the old
    // value, waiting while a reader owns the cell.
    void Replace(CCountedPtr<T> value)
    {
        const uintptr_t desired = reinterpret_cast<uintptr_t>(value.detach());
        uintptr_t expected = mCell.load(std::memory_order_acquire);
        for (int attempt = 0;; ++attempt) {
            if (expected == kBusy) {
                SpinBackoff(attempt);
                expected = mCell.load(std::memory_order_acquire);
                continue;
            }
            if (mCell.compare_exchange_weak(expected, desired, std::memory_order_seq_cst, std::memory_order_acquire))
                break;
        }
        if (expected != 0)
            reinterpret_cast<T*>(expected)->Release();
    }

    // Stores value (its reference passes to the cell) only when the cell
    // holds expected, releasing the cell's reference to expected; false, with
    // value left to the caller, when the cell holds anything else. Waits
    // while a reader owns the cell.
    bool ReplaceIf(const T* expected, CCountedPtr<T>& value)
    {
        const uintptr_t want = reinterpret_cast<uintptr_t>(expected);
        const uintptr_t desired = reinterpret_cast<uintptr_t>(value.get());
        for (int attempt = 0;; ++attempt) {
            uintptr_t seen = want;
            if (mCell.compare_exchange_strong(seen, desired, std::memory_order_seq_cst, std::memory_order_acquire)) {
                value.detach();
                if (want != 0)
                    reinterpret_cast<T*>(want)->Release();
                return true;
            }
            if (seen != kBusy)
                return false;
            SpinBackoff(attempt);
        }
    }

    // Whether the cell holds no value (a reader's busy marker counts as one).
    bool IsNull() const { return mCell.load(std::memory_order_acquire) == 0; }

private:
    static constexpr uintptr_t kBusy = 1;

    mutable std::atomic<uintptr_t> mCell{0};
};
