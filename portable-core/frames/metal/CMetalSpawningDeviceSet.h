#pragma once

#include "portable-core/frames/corevideo/CCoreVideoSpawningDeviceSet.h"

// A spawning set that makes a Metal-CoreVideo aliasing device for Metal
// frame descriptions (subtypes Any, Default, MetalIOSurface, MetalCoreVideo and
// MetalShared) on a CoreVideo adapter, over the CoreVideo device of the same
// adapter that it finds or makes in this set first. CoreVideo frame descriptions and the
// rest go to the CoreVideo set it derives from.
class CMetalSpawningDeviceSet : public CCoreVideoSpawningDeviceSet {
public:
    CMetalSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                            const CAbstractLibraryLoaderSetPtr& librarySet,
                            const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet);
    ~CMetalSpawningDeviceSet() override;

    // Runs with the set's lock held; the CoreVideo device is asked for under
    // that same lock.
    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;
};

using CMetalSpawningDeviceSetPtr = CCountedPtr<CMetalSpawningDeviceSet>;
