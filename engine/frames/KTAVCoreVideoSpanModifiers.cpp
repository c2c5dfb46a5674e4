#include "engine/frames/KTAVCoreVideoSpanModifiers.h"

#include <atomic>

#include "portable-core/frames/conversion/TRegisteredSpanModifier.h"
#include "portable-core/frames/interop/InteropStaticsHooks.h"

namespace {

std::atomic<const KTAVCoreVideoSpanModifiers*> gInstance{nullptr};

// The interop statics register the modifier through their hook.
struct HookInstaller {
    HookInstaller() { SetCoreVideoSpanModifierHook(&KTAVCoreVideoSpanModifiers::Register); }
};
const HookInstaller sHookInstaller;

}  // namespace

void KTAVCoreVideoSpanModifiers::Modify(CAbstractFrameConversionSpan&) {}

void KTAVCoreVideoSpanModifiers::Register()
{
    static TRegisteredSpanModifier<KTAVCoreVideoSpanModifiers> sInstance;
    gInstance.store(&sInstance, std::memory_order_release);
}

const KTAVCoreVideoSpanModifiers* KTAVCoreVideoSpanModifiers::GetInstance()
{
    return gInstance.load(std::memory_order_acquire);
}
