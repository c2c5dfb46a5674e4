#pragma once

#include "portable-core/frames/conversion/UAbstractHub.h"
#include "tests/support/frames/CTestCPUStatics.h"

// A CPU-only hub: CPU statics, a root spawning set over a plain support
// factory, and the converter the base builds over them.
class CTestCPUHub : public UAbstractHub {
public:
    // Both loggers may be null; the set and the converter log through the
    // factory's.
    explicit CTestCPUHub(const CRelayLoggerPtr& logger);
    // A hub over given statics and device set, either may be null.
    CTestCPUHub(const UAbstractStaticsPtr& statics, const CAbstractSpawningDeviceSetPtr& deviceSet);

    // A root spawning set with a plain support factory on the logger and a
    // base loader set.
    static CAbstractSpawningDeviceSetPtr MakeDeviceSet(const CRelayLoggerPtr& logger,
                                                       const CAbstractLibraryLoaderSetPtr& librarySet);
};

using CTestCPUHubPtr = CCountedPtr<CTestCPUHub>;
