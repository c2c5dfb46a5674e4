/*
 * Creates one fixed sampler state on the frame device's Metal device while the module is
 * constructed. The name and key do not influence the sampler; they only tell one module from
 * another.
 */
#include "portable-core/frames/metal/CMetalSamplerModule.h"

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLSamplerState.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalSamplerModule, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalSamplerModule> sDynCast;

}  // namespace

CMetalSamplerModule::CMetalSamplerModule(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
    // The parameters are not tested because nothing below reads them.
    if (!device || !device->device)
        NoxThrowResult(kNoxResultGenericFailure);
    MTLSamplerDescriptor descriptor;
    descriptor.minFilter = MTLSamplerMinMagFilterLinear;
    descriptor.magFilter = MTLSamplerMinMagFilterLinear;
    // Coordinates run from 0 to 1 across the texture, so one sampler serves textures of every
    // size. Linear filtering blends neighbouring texels both when enlarging and when shrinking.
    descriptor.normalizedCoordinates = true;
    std::shared_ptr<MTLSamplerState> state = device->device.get()->newSamplerStateWithDescriptor(descriptor);
    if (!state)
        NoxThrowResult(kNoxResultGenericFailure);
    sampler = TAOEncap<std::shared_ptr<MTLSamplerState>>(state);
}

CMetalSamplerModule::~CMetalSamplerModule() = default;
