/*
 * Keeps one process-wide hook in an atomic pointer, so that one thread can install it while
 * another asks for the type; installing null brings back the default of 1.
 */
#include "engine/frames/KTAVFrameGPUBufferType.h"

#include <atomic>

namespace {

std::atomic<KTAVDefaultGPUBufferTypeHook> gHook{nullptr};

}  // namespace

void SetDefaultGPUBufferTypeHook(KTAVDefaultGPUBufferTypeHook hook)
{
    gHook.store(hook, std::memory_order_release);
}

int32_t GetBridgeDefaultGPUBufferType()
{
    const KTAVDefaultGPUBufferTypeHook hook = gHook.load(std::memory_order_acquire);
    return hook ? hook() : 1;
}
