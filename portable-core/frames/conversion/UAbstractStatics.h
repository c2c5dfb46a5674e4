#pragma once

#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"
#include "portable-core/frames/core/CAbstractAdapterIDSet.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// What one frame-library setup shares process-wide: its library set, its
// adapter-ID set and its logger. Each backend derives, loads its libraries
// and fills the adapter-ID set.
class UAbstractStatics : public virtual CCountedObject {
public:
    ~UAbstractStatics() override;
    UAbstractStatics(const UAbstractStatics&) = delete;
    UAbstractStatics& operator=(const UAbstractStatics&) = delete;

    // Rebuilds the adapter-ID set from the loaded libraries.
    virtual void UpdateAdapterIDSet() = 0;
    // The first adapter of the set; null while the set is missing or empty.
    virtual CCountedPtr<CAbstractAdapterID> GetFirstAdapterID();

    const CAbstractLibraryLoaderSetPtr& GetLibrarySet() const { return mLibrarySet; }
    const CCountedPtr<CAbstractAdapterIDSet>& GetAdapterIDSet() const { return mAdapterIDSet; }
    const CRelayLoggerPtr& GetLogger() const { return mLogger; }

protected:
    UAbstractStatics(const CRelayLoggerPtr& logger, const CAbstractLibraryLoaderSetPtr& librarySet);

    void SetAdapterIDSet(const CCountedPtr<CAbstractAdapterIDSet>& adapterIDSet) { mAdapterIDSet = adapterIDSet; }

private:
    CAbstractLibraryLoaderSetPtr mLibrarySet;
    CCountedPtr<CAbstractAdapterIDSet> mAdapterIDSet;
    CRelayLoggerPtr mLogger;
};

using UAbstractStaticsPtr = CCountedPtr<UAbstractStatics>;
