#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrameDevice;
class MTLSamplerState;

// A device module holding one sampler state (linear filtering, normalised
// coordinates).
class CMetalSamplerModule : public CAbstractFrameDeviceModule {
public:
    // Throws 0x80004005 when it cannot be built.
    CMetalSamplerModule(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalSamplerModule() override;

    TAOEncap<std::shared_ptr<MTLSamplerState>> sampler;
};

using CMetalSamplerModulePtr = CCountedPtr<CMetalSamplerModule>;
