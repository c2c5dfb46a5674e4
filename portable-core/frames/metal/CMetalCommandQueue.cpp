/*
 * Wraps one Metal command queue as a device module, registered so that it can be constructed from
 * a device and its parameters.
 */
#include "portable-core/frames/metal/CMetalCommandQueue.h"

#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLDevice.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/CMetalFrameDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalCommandQueue, CMetalFrameDevice*, const CAbstractFrameDeviceModuleParsPtr&>
    sConstructor;
const TRegisteredDynCast<CMetalCommandQueue> sDynCast;

}  // namespace

CMetalCommandQueue::CMetalCommandQueue(CMetalFrameDevice* device, const CAbstractFrameDeviceModuleParsPtr& pars)
    : CAbstractFrameDeviceModule(device, pars)
{
    // A null device, an empty device wrapper and a queue Metal did not create all become null here
    // and share one exception, so a constructed module has a queue.
    std::shared_ptr<MTLCommandQueue> made =
        device && device->device ? device->device.get()->newCommandQueue() : nullptr;
    if (!made)
        NoxThrowResult(kNoxResultGenericFailure);
    queue = TAOEncap<std::shared_ptr<MTLCommandQueue>>(made);
}

CMetalCommandQueue::~CMetalCommandQueue() = default;
