/*
 * Finds or builds the process-wide interop hub for engine conversions. The statics come first and
 * the hub second, each looked up in its storage and, when absent, constructed at the place that
 * storage provides. A construction ends in exactly one of two calls: MarkConstructed, which also
 * fills the caller's pointer, or AbandonConstruction.
 */
#include "engine/frames/KTAVInteropHubForConversion.h"

#include <atomic>

#include "engine/frames/KTAVCoreVideoSpanModifiers.h"
#include "engine/frames/KTAVFrameConversionLogger.h"
#include "engine/frames/KTAVFrameConversionSupportFactory.h"
#include "portable-core/frames/interop/InteropStaticsHooks.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

// The argument types of the two constructor registrations match the Construct calls below and have
// to change with them.
const TRegisteredConstructor<UInteropHub, KTAVFrameConversionSupportFactory*> sHubConstructor;
const TRegisteredConstructor<UInteropStatics, const CRelayLoggerPtr&> sStaticsConstructor;
const TRegisteredDynCast<KTAVFrameConversionSupportFactory> sFactoryDynCast;

std::atomic<int> gBuildCount{0};

UInteropStaticsPtr GetOrBuildStatics()
{
    UInteropStaticsPtr statics;
    UInteropStaticsStorage::TryGet(statics);
    if (statics)
        return statics;
    CGenericConstructionPars pars;
    pars.placement = UInteropStaticsStorage::GetBlock()->GetObjectPlace();
    UInteropStaticsStorage::Construct(pars, GetConversionLogger());
    // Construct reports failure through pars. The attempt must be abandoned before returning, so
    // that a later call can try again.
    if (pars.resultCode != 0) {
        UInteropStaticsStorage::AbandonConstruction();
        return nullptr;
    }
    UInteropStaticsStorage::MarkConstructed(statics);
    return statics;
}

}  // namespace

UInteropHubPtr GetInteropHubForConversion()
{
    // Set before anything is built, so the hook is already in place while the statics and the hub
    // are constructed. Repeating it on a later call stores the same function.
    SetCoreVideoSpanModifierHook(&KTAVCoreVideoSpanModifiers::Register);
    // Held until the hub holds them, so that they cannot go in between.
    const UInteropStaticsPtr statics = GetOrBuildStatics();
    UInteropHubPtr hub;
    UInteropHubStorage::TryGet(hub);
    if (hub)
        return hub;
    // The hub takes the factory over; a failed construction frees it.
    CGenericConstructionPars pars;
    pars.placement = UInteropHubStorage::GetBlock()->GetObjectPlace();
    UInteropHubStorage::Construct(pars, new KTAVFrameConversionSupportFactory(GetConversionLogger()));
    if (pars.resultCode != 0) {
        UInteropHubStorage::AbandonConstruction();
        return nullptr;
    }
    // Reached only for a hub built here, not for an existing one returned above. Relaxed order is
    // enough, as the count guards no other data.
    gBuildCount.fetch_add(1, std::memory_order_relaxed);
    UInteropHubStorage::MarkConstructed(hub);
    return hub;
}

int GetInteropHubForConversionBuildCount()
{
    return gBuildCount.load(std::memory_order_relaxed);
}
