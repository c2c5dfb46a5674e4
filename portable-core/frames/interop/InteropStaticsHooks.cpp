/*
 * Keeps two process-wide function pointers in atomics, so one thread may install a hook while
 * another runs it. The setters replace the pointer with a release store, and the run functions
 * call whatever is installed at that moment.
 */
#include "portable-core/frames/interop/InteropStaticsHooks.h"

#include <atomic>

#include "portable-core/frames/cuda/RegisterCudaConversionNodes.h"

namespace {

// The CUDA backend registers its conversion nodes unless a test installs
// another hook.
constinit std::atomic<InteropStaticsHook> gCudaNodeRegistration{&RegisterCudaConversionNodes};
constinit std::atomic<InteropStaticsHook> gCoreVideoSpanModifiers{nullptr};

void Run(const std::atomic<InteropStaticsHook>& hook)
{
    // Loaded once into a local, so the pointer tested is the pointer called.
    if (const InteropStaticsHook function = hook.load(std::memory_order_acquire))
        function();
}

}  // namespace

void SetCudaNodeRegistrationHook(InteropStaticsHook hook)
{
    gCudaNodeRegistration.store(hook, std::memory_order_release);
}

void SetCoreVideoSpanModifierHook(InteropStaticsHook hook)
{
    gCoreVideoSpanModifiers.store(hook, std::memory_order_release);
}

void RunCudaNodeRegistrationHook()
{
    Run(gCudaNodeRegistration);
}

void RunCoreVideoSpanModifierHook()
{
    Run(gCoreVideoSpanModifiers);
}
