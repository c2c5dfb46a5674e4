/*
 * A flag in the static table is 0 while free and 1 while held.
 */
#include "portable-core/frames/cuda/CCudaTexSlot.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace {

constinit std::atomic<uint32_t> sSlots[CCudaTexSlot::kSlotCount] = {};

}  // namespace

CCudaTexSlot::CCudaTexSlot()
{
    for (;;) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        for (int i = 0; i < kSlotCount; ++i) {
            uint32_t expected = 0;
            // The exchange lets one thread win a flag; a failed try overwrites expected, so it
            // starts at 0 for each slot.
            if (sSlots[i].compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
                mSlot = i;
                mName.SetFormat("GlobalTex%d", i);
                return;
            }
        }
        usleep(1000);
    }
}

CCudaTexSlot::~CCudaTexSlot()
{
    if (mSlot >= 0)
        sSlots[mSlot].store(0, std::memory_order_release);
}
