#pragma once

#include "portable-core/frames/conversion/UAbstractStatics.h"

// Statics of a CPU-only setup: a base loader set with the memory-buffer
// library loaded and the CPU as the only adapter.
class CTestCPUStatics : public UAbstractStatics {
public:
    explicit CTestCPUStatics(const CRelayLoggerPtr& logger);

    void UpdateAdapterIDSet() override;
};

using CTestCPUStaticsPtr = CCountedPtr<CTestCPUStatics>;
