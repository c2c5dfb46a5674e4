#pragma once

#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"

// A spawning set that makes the CoreVideo frame device of a CoreVideo
// adapter for CoreVideo frame descriptions (subtypes Any, Default, the two OpenGL ones
// and CVIOSurface) and hands every other frame description to the set it derives from.
class CCoreVideoSpawningDeviceSet : public virtual CAbstractSpawningDeviceSet {
public:
    CCoreVideoSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                                const CAbstractLibraryLoaderSetPtr& librarySet,
                                const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet);
    ~CCoreVideoSpawningDeviceSet() override;

    // A failed construction is logged at level 4 through the loader set's
    // logger and answered with null.
    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;

    static bool IsCoreVideoSpec(const CAbstractFrameSpec& spec);
};

using CCoreVideoSpawningDeviceSetPtr = CCountedPtr<CCoreVideoSpawningDeviceSet>;
