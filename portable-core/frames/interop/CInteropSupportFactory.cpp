#include "portable-core/frames/interop/CInteropSupportFactory.h"

#include "portable-core/frames/interop/CInteropSpawningDeviceSet.h"
#include "portable-core/frames/interop/UInteropStatics.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CInteropSupportFactory, const CRelayLoggerPtr&, const CCountedPtr<CAbstractAdapterID>&>
    sConstructor;
const TRegisteredDynCast<CInteropSupportFactory> sDynCast;

}  // namespace

CInteropSupportFactory::CInteropSupportFactory(const CRelayLoggerPtr& logger,
                                               const CCountedPtr<CAbstractAdapterID>& adapter)
    : CAbstractSupportFactory(logger), mAdapter(adapter)
{
}

CInteropSupportFactory::~CInteropSupportFactory()
{
    mAdapter = nullptr;
}

CCountedPtr<CAbstractAdapterID> CInteropSupportFactory::GetReferenceAdapterID()
{
    // The adapter is written at most once, inside the once call; every reader
    // passes the same call, so no reader sees it half written.
    std::call_once(mAdapterLookup, [this] {
        if (mAdapter)
            return;
        const UInteropStaticsPtr statics = UInteropStatics::GetInstance(GetLogger());
        if (statics)
            mAdapter = statics->GetFirstAdapterID();
    });
    return mAdapter;
}

CAbstractSpawningDeviceSetPtr CInteropSupportFactory::MakeDeviceSet(const CAbstractLibraryLoaderSetPtr& librarySet)
{
    CCountedPtr<CInteropSpawningDeviceSet> set;
    const CInteropSupportFactoryPtr self(this);
    const CCountedPtr<CAbstractFrameDeviceSet> noParent;
    if (SafeNew(set, self, librarySet, noParent, true) != 0)
        return nullptr;
    return set;
}
