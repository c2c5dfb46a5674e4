/*
 * Forwards a test's requests to the software GPU's singleton, its command queues, its textures and
 * its validation switches, and holds no state of its own. Requests that name a device go through
 * DeviceAt, which treats an index past the current list as no device. Most settings are
 * process-wide, so they outlast a test unless it resets them.
 */
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include "platform/metal/MTLCommandBuffer.h"
#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLValidation.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLSoftwareGPU.h"
#include "platform/metal/MTLTexture.h"

void MTLSoftwareGPUTesting::SetDevices(const std::vector<MTLSoftwareGPUDeviceSpec>& specs)
{
    MTLSoftwareGPU::GetInstance().Configure(specs);
}

void MTLSoftwareGPUTesting::UseDefaultDevices()
{
    // The specs are built afresh from the environment here, so a variable changed since first use
    // takes effect.
    MTLSoftwareGPU::GetInstance().Configure(MTLSoftwareGPU::GetDefaultSpecs());
}

size_t MTLSoftwareGPUTesting::PostDeviceNotification(size_t deviceIndex, const MTLDeviceNotificationName& name)
{
    return MTLSoftwareGPU::GetInstance().Post(deviceIndex, name);
}

size_t MTLSoftwareGPUTesting::GetObserverCount()
{
    return MTLSoftwareGPU::GetInstance().GetObserverCount();
}

void MTLSoftwareGPUTesting::PauseQueues()
{
    MTLCommandQueue::SetPaused(true);
}

void MTLSoftwareGPUTesting::ReleaseQueues()
{
    MTLCommandQueue::SetPaused(false);
}

void MTLSoftwareGPUTesting::WaitUntilIdle()
{
    // States are waited on in turn, so work that reaches a queue after its own wait has returned
    // is not waited for.
    for (const auto& state : MTLCommandQueue::GetLiveStates())
        state->WaitUntilIdle();
}

namespace {

std::shared_ptr<MTLDevice> DeviceAt(size_t deviceIndex)
{
    // GetDevices returns a copy of the list, so the device stays alive for the caller even if the
    // devices are configured anew meanwhile.
    const auto devices = MTLSoftwareGPU::GetInstance().GetDevices();
    return deviceIndex < devices.size() ? devices[deviceIndex] : nullptr;
}

} // namespace

int64_t MTLSoftwareGPUTesting::GetCopyResourceCount(size_t deviceIndex)
{
    const auto device = DeviceAt(deviceIndex);
    return device ? device->mLiveHeaps->load(std::memory_order_relaxed) : 0;
}

void MTLSoftwareGPUTesting::FailOperation(size_t deviceIndex, MTLSoftwareGPUOperation operation, int count)
{
    // The count replaces an earlier one instead of adding to it, and a negative count is stored as
    // 0. The enumerator is the array index.
    if (const auto device = DeviceAt(deviceIndex))
        device->mFailures[static_cast<size_t>(operation)].store(count < 0 ? 0 : count, std::memory_order_relaxed);
}

void MTLSoftwareGPUTesting::FailNthTexture(int n)
{
    MTLTexture::FailNthCreation(n);
}

int64_t MTLSoftwareGPUTesting::GetLiveTextureCount()
{
    return MTLTexture::GetLiveCount();
}

int64_t MTLSoftwareGPUTesting::GetLiveCommandBufferCount()
{
    return MTLCommandBuffer::GetLiveCount();
}

void MTLSoftwareGPUTesting::SetStrictMode(bool strict)
{
    MTLValidation::SetStrict(strict);
}

void MTLSoftwareGPUTesting::SetSynchronousQueues(bool synchronous)
{
    MTLValidation::SetSynchronous(synchronous);
}

void MTLSoftwareGPUTesting::StartCommandLog()
{
    // Cleared before logging goes on, so that an entry made right after the switch is not wiped.
    MTLValidation::ClearLog();
    MTLValidation::SetLogging(true);
}

void MTLSoftwareGPUTesting::StopCommandLog()
{
    MTLValidation::SetLogging(false);
}

std::vector<std::string> MTLSoftwareGPUTesting::GetCommandLog()
{
    return MTLValidation::GetLog();
}
