#include "portable-core/objects/RecycledObjectSerial.h"

namespace {
std::atomic<int32_t> gModuleSerialCounter{0};
std::atomic<std::atomic<int32_t>*> gCurrentSerialCounter{nullptr};
} // namespace

std::atomic<int32_t>& ModuleRecycledObjectSerialCounter()
{
    return gModuleSerialCounter;
}

std::atomic<std::atomic<int32_t>*>& CurrentRecycledObjectSerialCounter()
{
    return gCurrentSerialCounter;
}

int32_t NextRecycledObjectSerial()
{
    std::atomic<int32_t>* counter = gCurrentSerialCounter.load(std::memory_order_acquire);
    if (!counter) {
        std::atomic<int32_t>* expected = nullptr;
        // A pointer that the registry installed meanwhile stays in place.
        if (gCurrentSerialCounter.compare_exchange_strong(expected, &gModuleSerialCounter))
            counter = &gModuleSerialCounter;
        else
            counter = expected;
    }
    // The add wraps past the largest value; the fix-up restarts at 1.
    const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(counter->fetch_add(1)) + 1u);
    if (value > 0)
        return value;
    int32_t current = counter->load();
    for (;;) {
        const int32_t next = current < 0 || current == INT32_MAX ? 1 : current + 1;
        if (counter->compare_exchange_weak(current, next))
            return next;
    }
}
