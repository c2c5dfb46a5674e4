#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrameDevice;
class MTLComputePipelineState;

// A device module holding the compute pipeline of the kernel its name names.
class CMetalComputePipeline : public CAbstractFrameDeviceModule {
public:
    // Throws 0x80004005 when it cannot be built.
    CMetalComputePipeline(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalComputePipeline() override;

    TAOEncap<std::shared_ptr<MTLComputePipelineState>> pipelineState;
};

using CMetalComputePipelinePtr = CCountedPtr<CMetalComputePipeline>;
