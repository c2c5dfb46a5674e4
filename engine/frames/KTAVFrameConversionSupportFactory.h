#pragma once

#include "portable-core/frames/interop/CInteropSupportFactory.h"

// The support factory of the hub the engine builds: the hub's interop
// device set gets an engine aliasing set as its parent, which it searches
// before it makes a device of its own.
class KTAVFrameConversionSupportFactory : public CInteropSupportFactory {
public:
    explicit KTAVFrameConversionSupportFactory(const CRelayLoggerPtr& logger);
    ~KTAVFrameConversionSupportFactory() override;

    // The interop set over an engine aliasing set (over none when that
    // cannot be made); null when the interop set cannot be made.
    CAbstractSpawningDeviceSetPtr MakeDeviceSet(const CAbstractLibraryLoaderSetPtr& librarySet) override;
};

using KTAVFrameConversionSupportFactoryPtr = CCountedPtr<KTAVFrameConversionSupportFactory>;
