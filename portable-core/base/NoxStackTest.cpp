/*
 * Compares an address with the stack bounds the platform reports for the running thread, or with a
 * small window around the current frame when no usable bounds come back.
 */
#include "portable-core/base/NoxStackTest.h"

#include "platform/posix/PosixThreadStack.h"

#include <cstddef>
#include <cstdint>

namespace {
// Without the stack's range, only the frames just above this one count.
constexpr uintptr_t kNearFrameBytes = 4063;
} // namespace

__attribute__((noinline)) int IsOnCurrentThreadStack(const void* address)
{
    volatile char local = 0;
    const uintptr_t here = reinterpret_cast<uintptr_t>(&local);
    const uintptr_t target = reinterpret_cast<uintptr_t>(address);

    uintptr_t low = 0;
    size_t size = 0;
    // Subtracting after here >= low avoids a low + size sum that could wrap.
    if (PosixGetCurrentThreadStack(low, size) && low != 0 && size != 0 && here >= low && here - low < size)
        return (target >= low && target - low < size) ? 1 : 0;

    const uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // Without bounds, a miss proves nothing, so this path never answers 0.
    return (target > here && target <= frame + kNearFrameBytes) ? 1 : -1;
}
