#pragma once

#include <mutex>

#include "portable-core/frames/conversion/CAbstractLibraryLoaderSet.h"
#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"
#include "portable-core/frames/core/CAbstractSupportFactory.h"

// The support factory the interop hub is built from: it names the adapter
// the hub's frames refer to by default and makes the hub's device set. The
// engine derives its own to put the device set under its aliasing set.
class CInteropSupportFactory : public CAbstractSupportFactory {
public:
    // The adapter may be null: it is then taken from the interop statics on
    // first use.
    CInteropSupportFactory(const CRelayLoggerPtr& logger, const CCountedPtr<CAbstractAdapterID>& adapter);
    ~CInteropSupportFactory() override;

    // The adapter given, else the statics' first adapter, kept once found;
    // null when there is none yet, and the next call asks again.
    CCountedPtr<CAbstractAdapterID> GetReferenceAdapterID() override;
    // A root interop spawning set over this factory and the loader set
    // (no parent, new devices from the parent set); null on failure.
    virtual CAbstractSpawningDeviceSetPtr MakeDeviceSet(const CAbstractLibraryLoaderSetPtr& librarySet);

private:
    // Guards mAdapter: callers on several threads may fill it at once.
    std::mutex mAdapterLock;
    CCountedPtr<CAbstractAdapterID> mAdapter;
};

using CInteropSupportFactoryPtr = CCountedPtr<CInteropSupportFactory>;
