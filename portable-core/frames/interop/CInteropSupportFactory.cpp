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
    {
        const std::lock_guard<std::mutex> hold(mAdapterLock);
        if (mAdapter)
            return mAdapter;
    }
    // The statics are asked outside the lock (they may be built on the way);
    // the counted pointer is written under it, since unguarded writers racing
    // on it would corrupt its count. The first adapter stored stays.
    CCountedPtr<CAbstractAdapterID> found;
    if (const UInteropStaticsPtr statics = UInteropStatics::GetInstance(GetLogger()))
        found = statics->GetFirstAdapterID();
    const std::lock_guard<std::mutex> hold(mAdapterLock);
    if (!mAdapter)
        mAdapter = found;
    return mAdapter;
}

CAbstractSpawningDeviceSetPtr CInteropSupportFactory::MakeDeviceSet(const CAbstractLibraryLoaderSetPtr& librarySet)
{
    CCountedPtr<CInteropSpawningDeviceSet> set;
    if (SafeNew(set, this, librarySet) != 0)
        return nullptr;
    return set;
}
