/*
 * Assembles a hub from CPU statics and a spawning device set, either built here from a logger or
 * passed in by the caller.
 */
#include "tests/support/frames/CTestCPUHub.h"

namespace {

UAbstractHub::ConstructionPars CPUPars(const CRelayLoggerPtr& logger)
{
    // The statics must exist first, since the device set is built over their library set; both
    // parts then share one loader set.
    const CTestCPUStaticsPtr statics(new CTestCPUStatics(logger));
    return {statics, CTestCPUHub::MakeDeviceSet(logger, statics->GetLibrarySet())};
}

} // namespace

CTestCPUHub::CTestCPUHub(const CRelayLoggerPtr& logger) : UAbstractHub(CPUPars(logger)) {}

CTestCPUHub::CTestCPUHub(const UAbstractStaticsPtr& statics, const CAbstractSpawningDeviceSetPtr& deviceSet)
    : UAbstractHub(ConstructionPars{statics, deviceSet})
{
}

CAbstractSpawningDeviceSetPtr CTestCPUHub::MakeDeviceSet(const CRelayLoggerPtr& logger,
                                                         const CAbstractLibraryLoaderSetPtr& librarySet)
{
    const CCountedPtr<CAbstractSupportFactory> factory(new CAbstractSupportFactory(logger));
    return CAbstractSpawningDeviceSetPtr(new CAbstractSpawningDeviceSet(factory, librarySet, nullptr, false));
}
