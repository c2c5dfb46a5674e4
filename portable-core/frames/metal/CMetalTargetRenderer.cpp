#include "portable-core/frames/metal/CMetalTargetRenderer.h"

#include "platform/metal/MTLBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalTargetRenderer, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalTargetRenderer> sDynCast;

}  // namespace

CMetalTargetRenderer::CMetalTargetRenderer(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
}

CMetalTargetRenderer::~CMetalTargetRenderer() = default;

void CMetalTargetRenderer::UpdateVertexBuffer(int32_t targetWidth, int32_t targetHeight)
{
    if (vertexBuffer.get() && width == targetWidth && height == targetHeight)
        return;
    const CCountedPtr<CMetalFrameDevice> device =
        GetDevice() ? GetDevice().DynamicCast<CMetalFrameDevice>() : CCountedPtr<CMetalFrameDevice>();
    if (!device || !device->device.get())
        throw static_cast<int>(0x80004003);
    const float w = static_cast<float>(targetWidth) / 2;
    const float h = static_cast<float>(targetHeight) / 2;
    // Two triangles of (x, y, u, v) covering the target, v growing downwards.
    const float vertices[24] = {w, h, 1, 0, -w, h, 0, 0, -w, -h, 0, 1, w, h, 1, 0, -w, -h, 0, 1, w, -h, 1, 1};
    vertexBuffer = TAOEncap<std::shared_ptr<MTLBuffer>>(
        device->device.get()->newBufferWithBytes(vertices, sizeof(vertices), 0));
    width = targetWidth;
    height = targetHeight;
}
