/*
 * Prepares statics that know only the CPU: the constructor loads the memory-buffer library and
 * then publishes the adapter set.
 */
#include "tests/support/frames/CTestCPUStatics.h"

#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"

CTestCPUStatics::CTestCPUStatics(const CRelayLoggerPtr& logger)
    : UAbstractStatics(logger, CAbstractLibraryLoaderSetPtr(new CAbstractLibraryLoaderSet(logger)))
{
    GetLibrarySet()->FindOrLoadLibrary(kFrameTypeMemoryBuffer, kFrameSubtypeDefault);
    UpdateAdapterIDSet();
}

void CTestCPUStatics::UpdateAdapterIDSet()
{
    // Starting from an empty set keeps repeated updates from listing the CPU twice.
    CCountedPtr<CAbstractAdapterIDSet> adapters(new CAbstractAdapterIDSet());
    adapters->AddAdapterID(GetCPUAdapterID());
    SetAdapterIDSet(adapters);
}
