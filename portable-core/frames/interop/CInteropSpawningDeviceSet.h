#pragma once

#include "portable-core/frames/cuda/CCudaSpawningDeviceSet.h"
#include "portable-core/frames/interop/CInteropSupportFactory.h"
#include "portable-core/frames/metal/CMetalSpawningDeviceSet.h"

// The device set of the interop hub: one device list, loader set and
// support factory that makes CPU, CoreVideo, Metal-CoreVideo aliasing and
// CUDA devices on demand. CoreVideo and Metal frame descriptions go to the Metal branch,
// CUDA frame descriptions of subtype Default or CudaHostMapAliased to the CUDA branch,
// the rest to the base.
class CInteropSpawningDeviceSet : public CMetalSpawningDeviceSet, public CCudaSpawningDeviceSet {
public:
    // Without a parent, new devices are taken from the parent set.
    CInteropSpawningDeviceSet(const CInteropSupportFactoryPtr& supportFactory,
                              const CAbstractLibraryLoaderSetPtr& librarySet,
                              const CCountedPtr<CAbstractFrameDeviceSet>& parent = nullptr,
                              bool newDevicesFromParentSet = true);
    // A child of other, sharing its support factory and loader set.
    CInteropSpawningDeviceSet(const CCountedPtr<CInteropSpawningDeviceSet>& other, bool newDevicesFromParentSet);
    ~CInteropSpawningDeviceSet() override;

    // A child interop set with this set's factory (null when the factory is
    // not an interop one) and loader set; null when it cannot be made.
    CAbstractFrameDevicePtr MakeNewDevice(bool newDevicesFromParentSet) override;
    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;
};

using CInteropSpawningDeviceSetPtr = CCountedPtr<CInteropSpawningDeviceSet>;
