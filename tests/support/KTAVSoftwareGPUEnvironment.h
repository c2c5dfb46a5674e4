#pragma once

#include "platform/metal/MTLSoftwareGPUDeviceSpec.h"

#include <cstdint>
#include <memory>
#include <vector>

class KTAVGPUInterface;
class KTAVGPUMetal;

// The engine on the software GPU for one test: the given devices (the
// default one when none are given), the engine manager's RAM pool, the GPU
// manager initialised over them, and one GPU pool per listed GPU. Going,
// it waits for the GPU's work, deinitialises the GPU manager, drops the
// GPU pools and puts the default devices back.
class KTAVSoftwareGPUEnvironment {
public:
    explicit KTAVSoftwareGPUEnvironment(std::vector<MTLSoftwareGPUDeviceSpec> devices = {});
    ~KTAVSoftwareGPUEnvironment();
    KTAVSoftwareGPUEnvironment(const KTAVSoftwareGPUEnvironment&) = delete;
    KTAVSoftwareGPUEnvironment& operator=(const KTAVSoftwareGPUEnvironment&) = delete;

    // The opened GPU object of a listed GPU ID (0: the first fixed device).
    std::shared_ptr<KTAVGPUMetal> GetGPU(int64_t gpuID = 0) const;

private:
    std::vector<int64_t> mPoolIDs;
};
