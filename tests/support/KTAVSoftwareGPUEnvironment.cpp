/*
 * Brings the engine up on software GPUs for a test and takes it down again. The manager singletons
 * are shared by the whole process, so two of these objects must not overlap. The order matters in
 * both directions: devices are chosen before the GPU manager starts, and its work is finished
 * before it stops.
 */
#include "tests/support/KTAVSoftwareGPUEnvironment.h"

#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/manager/KTAVManager.h"
#include "platform/metal/testing/MTLSoftwareGPUTesting.h"

KTAVSoftwareGPUEnvironment::KTAVSoftwareGPUEnvironment(std::vector<MTLSoftwareGPUDeviceSpec> devices)
{
    // The manager installs the pools' provider and the GPU platform.
    KTAVManager* manager = KTAVManager::GetInstance();
    if (devices.empty())
        MTLSoftwareGPUTesting::UseDefaultDevices();
    else
        MTLSoftwareGPUTesting::SetDevices(devices);
    manager->CreateMemoryPoolRAM();
    KTAVGPUManager::GetInstance()->Init();
    // The IDs are remembered so the destructor drops the pools made here.
    for (const auto& info : KTAVGPUManager::GetInstance()->GetGPUList()) {
        manager->CreateMemoryPoolGPU(static_cast<uint64_t>(info.gpuID), info.name);
        mPoolIDs.push_back(info.gpuID);
    }
}

KTAVSoftwareGPUEnvironment::~KTAVSoftwareGPUEnvironment()
{
    MTLSoftwareGPUTesting::WaitUntilIdle();
    // A test may have deinitialised the manager itself, so this is checked first.
    if (KTAVGPUManager::GetInstance()->IsInitialized())
        KTAVGPUManager::GetInstance()->Deinit();
    // Pools last: their buffers are then freed without opening a GPU.
    for (int64_t id : mPoolIDs)
        KTAVManager::GetInstance()->SetMemoryPoolGPU(static_cast<uint64_t>(id), nullptr);
    MTLSoftwareGPUTesting::UseDefaultDevices();
}

// Returns null when the lookup fails or the GPU is not a KTAVGPUMetal.
std::shared_ptr<KTAVGPUMetal> KTAVSoftwareGPUEnvironment::GetGPU(int64_t gpuID) const
{
    std::shared_ptr<KTAVGPUInterface> gpu;
    if (!KTAVGPUManager::GetInstance()->GetGPU(gpuID, &gpu).Succeeded())
        return nullptr;
    return std::dynamic_pointer_cast<KTAVGPUMetal>(gpu);
}
