#pragma once

#include <memory>

#include "portable-core/frames/core/CAbstractFrameDeviceModule.h"
#include "portable-core/frames/metal/TAOEncap.h"

class CMetalFrameDevice;
class MTLBuffer;

// The render path of the shader conversions on one device: a device module
// ("@RV") that keeps the quad's vertex buffer for the target size it was
// last built for. Its holder uses it alone (the device hands each renderer
// to one holder at a time).
class CMetalTargetRenderer : public CAbstractFrameDeviceModule {
public:
    CMetalTargetRenderer(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars);
    ~CMetalTargetRenderer() override;

    // Null until first use.
    TAOEncap<std::shared_ptr<MTLBuffer>> vertexBuffer;
    double width = 0;
    double height = 0;
};

using CMetalTargetRendererPtr = CCountedPtr<CMetalTargetRenderer>;
