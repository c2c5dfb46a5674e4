#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrameDevice;
class MTLRenderPipelineState;

// A device module holding the render pipeline of a vertex and a fragment
// function (its name "vertex|fragment") for the colour format in the low
// half of its key.
class CMetalRenderPipeline : public CAbstractFrameDeviceModule {
public:
    // Throws 0x80004005 when it cannot be built.
    CMetalRenderPipeline(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalRenderPipeline() override;

    TAOEncap<std::shared_ptr<MTLRenderPipelineState>> pipelineState;
};

using CMetalRenderPipelinePtr = CCountedPtr<CMetalRenderPipeline>;
