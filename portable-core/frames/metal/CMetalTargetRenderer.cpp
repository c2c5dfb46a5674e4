#include "portable-core/frames/metal/CMetalTargetRenderer.h"

#include "platform/metal/MTLBuffer.h"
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
