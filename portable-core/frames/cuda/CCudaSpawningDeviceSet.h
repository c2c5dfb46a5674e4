#pragma once

#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"

// A spawning set that makes the CUDA frame device of a CUDA adapter for CUDA
// frame descriptions (subtypes Any, Default and CudaHostMapAliased) and hands every
// other frame description to the set it derives from. Its children are CUDA sets too.
class CCudaSpawningDeviceSet : public virtual CAbstractSpawningDeviceSet {
public:
    CCudaSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                           const CAbstractLibraryLoaderSetPtr& librarySet,
                           const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet);
    ~CCudaSpawningDeviceSet() override;

    // A child CUDA set; null when it cannot be made.
    CAbstractFrameDevicePtr MakeNewDevice(bool newDevicesFromParentSet) override;
    // A failed construction is logged at level 4 through the loader set's
    // logger and answered with null.
    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;
};

using CCudaSpawningDeviceSetPtr = CCountedPtr<CCudaSpawningDeviceSet>;
