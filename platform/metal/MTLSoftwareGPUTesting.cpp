#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

#include "platform/metal/MTLCommandQueue.h"
#include "platform/metal/MTLSoftwareGPU.h"

void MTLSoftwareGPUTesting::SetDevices(const std::vector<MTLSoftwareGPUDeviceSpec>& specs)
{
    MTLSoftwareGPU::GetInstance().Configure(specs);
}

void MTLSoftwareGPUTesting::UseDefaultDevices()
{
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

void MTLSoftwareGPUTesting::WaitUntilIdle()
{
    for (const auto& state : MTLCommandQueue::GetLiveStates())
        state->WaitUntilIdle();
}
