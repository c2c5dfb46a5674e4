/*
 * Builds a Metal render pipeline state from a module's parameters: the name gives the two shader
 * functions and the key gives the colour format. CMetalFrameDevice::GetRenderPipeline composes
 * both, so the two must agree on the layout. The work is done in the constructor, and a failed
 * check there throws.
 */
#include "portable-core/frames/metal/CMetalRenderPipeline.h"

#include <string>

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLLibrary.h"
#include "platform/metal/MTLRenderPipelineDescriptor.h"
#include "platform/metal/MTLRenderPipelineState.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalRenderPipeline, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalRenderPipeline> sDynCast;

}  // namespace

CMetalRenderPipeline::CMetalRenderPipeline(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
    if (!device || !pars || !device->device || !device->shaderLibrary)
        NoxThrowResult(kNoxResultGenericFailure);
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one,
    // which has no bar and is refused below.
    const std::string name(pars->GetName().GetText() ? pars->GetName().GetText() : "");
    const size_t bar = name.find('|');
    if (bar == std::string::npos)
        NoxThrowResult(kNoxResultGenericFailure);
    MTLRenderPipelineDescriptor descriptor;
    descriptor.label = name;
    // For "quadVertex|quadFragment" the bar is at 10: characters 0 to 9 name the vertex function,
    // and the text from 11 on names the fragment function.
    descriptor.vertexFunction = device->shaderLibrary.get()->newFunctionWithName(name.substr(0, bar));
    descriptor.fragmentFunction = device->shaderLibrary.get()->newFunctionWithName(name.substr(bar + 1));
    // The mask drops the module kind in the high half: 0x0000000200000050 leaves 0x50.
    descriptor.colorAttachments[0].pixelFormat = static_cast<MTLPixelFormat>(pars->GetKey() & 0xFFFFFFFFu);
    std::string error;
    std::shared_ptr<MTLRenderPipelineState> state =
        device->device.get()->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (!state)
        NoxThrowResult(kNoxResultGenericFailure);
    pipelineState = TAOEncap<std::shared_ptr<MTLRenderPipelineState>>(state);
}

CMetalRenderPipeline::~CMetalRenderPipeline() = default;
