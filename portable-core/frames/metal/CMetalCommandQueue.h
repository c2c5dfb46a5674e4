#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrameDevice;
class MTLCommandQueue;

// A device module holding the device's command queue.
class CMetalCommandQueue : public CAbstractFrameDeviceModule {
public:
    // Throws 0x80004005 when it cannot be built.
    CMetalCommandQueue(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalCommandQueue() override;

    TAOEncap<std::shared_ptr<MTLCommandQueue>> queue;
};

using CMetalCommandQueuePtr = CCountedPtr<CMetalCommandQueue>;
