#include "portable-core/frames/interop/UInteropHub.h"

#include <atomic>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/interop/testing/InteropTesting.h"
#include "portable-core/frames/metal/MetalInteropHub.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<UInteropHub, const CInteropSupportFactoryPtr&> sConstructor1;
const TRegisteredConstructor<UInteropHub, CInteropSupportFactory*> sConstructor2;
const TRegisteredDynCast<UInteropHub> sDynCast;
const TRegisteredDynCast<UAbstractHub> sBaseDynCast;
const TRegisteredDynCast<CAbstractFrameConverter> sConverterDynCast;

constexpr const char* kConstructOrigin = "UInteropHub::UInteropHub(const CInteropSupportFactoryPtr &)";
constexpr const char* kDestroyOrigin = "virtual UInteropHub::~UInteropHub()";

std::atomic<bool> gFailNextConstruction{false};

UAbstractHub::ConstructionPars MakePars(const CInteropSupportFactoryPtr& supportFactory)
{
    if (gFailNextConstruction.exchange(false))
        NoxThrowResult(kNoxResultGenericFailure);
    UAbstractHub::ConstructionPars pars;
    const UInteropStaticsPtr statics =
        UInteropStatics::GetInstance(supportFactory ? supportFactory->GetLogger() : nullptr);
    pars.statics = statics;
    if (statics && supportFactory)
        pars.deviceSet = supportFactory->MakeDeviceSet(statics->GetLibrarySet());
    return pars;
}

CRelayLoggerPtr FactoryLogger(const CAbstractSpawningDeviceSetPtr& deviceSet)
{
    if (!deviceSet || !deviceSet->GetSupportFactory())
        return nullptr;
    return deviceSet->GetSupportFactory()->GetLogger();
}

// Metal frames that need a surface of their own reach the hub this way.
UAbstractHubPtr HubForMetal(const CRelayLoggerPtr& logger)
{
    return UInteropHub::GetInstance(logger);
}

struct MetalHubInstaller {
    MetalHubInstaller() { InstallMetalInteropHubGetter(&HubForMetal); }
};
const MetalHubInstaller sMetalHubInstaller;

}  // namespace

void InteropTesting::FailNextHubConstruction()
{
    gFailNextConstruction.store(true);
}

UInteropHub::UInteropHub(const CInteropSupportFactoryPtr& supportFactory) : UAbstractHub(MakePars(supportFactory))
{
    if (GetStatics() && GetDeviceSet() && GetConverter())
        return;
    RelayLoggerPrintf(supportFactory ? supportFactory->GetLogger() : nullptr, kConstructOrigin, 5,
                      "Interop hub construction failed (elements:%d/%d/%d).", GetStatics() ? 1 : 0,
                      GetDeviceSet() ? 1 : 0, GetConverter() ? 1 : 0);
}

UInteropHub::UInteropHub(CInteropSupportFactory* supportFactory)
    : UInteropHub(CInteropSupportFactoryPtr(supportFactory))
{
}

UInteropHub::~UInteropHub()
{
    if (GetDeviceSet())
        RelayLoggerPrintf(FactoryLogger(GetDeviceSet()), kDestroyOrigin, 3,
                          "Unreferencing video device set, frame converter, and hardware reference device.");
}

void UInteropHub::AddRef()
{
    UInteropHubStorage::AddUse();
}

void UInteropHub::Release()
{
    UInteropHubStorage::ReleaseUse();
}

CCountedPtr<UInteropHub> UInteropHub::GetInstance(const CRelayLoggerPtr& logger)
{
    // A hub that exists holds the statics, so asking for them first would
    // change nothing; it is skipped, and the use added is the caller's
    // reference (the hub's AddRef is that very use), to keep the common call
    // to one atomic step.
    if (UInteropHubStorage::AddUse() != kSingletonEmpty)
        return UInteropHubPtr::Adopt(UInteropHubStorage::GetBlock()->GetObject());
    // This caller holds the hub's construction lock now. Give it back while
    // the statics are got, as the statics come first when both are built.
    UInteropHubStorage::AbandonConstruction();
    CCountedPtr<UInteropHub> hub;
    const UInteropStaticsPtr statics = UInteropStatics::GetInstance(logger);
    if (!statics)
        return nullptr;
    UInteropHubStorage::TryGet(hub);
    if (hub)
        return hub;
    const CInteropSupportFactoryPtr factory(new CInteropSupportFactory(statics->GetLogger(), statics->GetFirstAdapterID()));
    CGenericConstructionPars pars;
    pars.placement = UInteropHubStorage::GetBlock()->GetObjectPlace();
    UInteropHubStorage::Construct(pars, factory);
    if (pars.resultCode != 0) {
        UInteropHubStorage::AbandonConstruction();
        return nullptr;
    }
    UInteropHubStorage::MarkConstructed(hub);
    return hub;
}
