/*
 * Holds the library set, adapter-ID set and logger of one backend, and drops its library reference
 * last, after the adapter IDs.
 */
#include "portable-core/frames/conversion/UAbstractStatics.h"

UAbstractStatics::UAbstractStatics(const CRelayLoggerPtr& logger, const CAbstractLibraryLoaderSetPtr& librarySet)
    : mLibrarySet(librarySet), mLogger(logger)
{
}

UAbstractStatics::~UAbstractStatics()
{
    mLogger = nullptr;
    mAdapterIDSet = nullptr;
    mLibrarySet = nullptr;
}

CCountedPtr<CAbstractAdapterID> UAbstractStatics::GetFirstAdapterID()
{
    // Null until a derived class calls SetAdapterIDSet.
    if (!mAdapterIDSet)
        return nullptr;
    return mAdapterIDSet->GetAdapterID(0);
}
