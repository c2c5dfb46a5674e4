/*
 * Builds a Metal compute pipeline as a device module, taking the module's name as the name of the
 * shader function to look up in the device's library.
 */
#include "portable-core/frames/metal/CMetalComputePipeline.h"

#include "platform/metal/MTLComputePipelineState.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLLibrary.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalComputePipeline, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalComputePipeline> sDynCast;

}  // namespace

CMetalComputePipeline::CMetalComputePipeline(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
    // The next statement dereferences all of these without further tests, so the device, its
    // shader library and the name must be present first.
    if (!device || !pars || !device->device || !device->shaderLibrary || !pars->GetName().GetText())
        NoxThrowResult(kNoxResultGenericFailure);
    std::shared_ptr<NSError> error;
    std::shared_ptr<MTLComputePipelineState> state = device->device.get()->newComputePipelineStateWithFunction(
        device->shaderLibrary.get()->newFunctionWithName(pars->GetName().GetText()), &error);
    // An error object counts as failure even if a state came back with it, so pipelineState is set
    // only after a clean build.
    if (error || !state)
        NoxThrowResult(kNoxResultGenericFailure);
    pipelineState = TAOEncap<std::shared_ptr<MTLComputePipelineState>>(state);
}

CMetalComputePipeline::~CMetalComputePipeline() = default;
