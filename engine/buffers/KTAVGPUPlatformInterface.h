#pragma once

#include "engine/buffers/KTAVGPUInfo.h"

#include <memory>
#include <vector>

class KTAVGPUInterface;

// What the GPU manager asks of the platform: the machine's GPUs and a GPU
// object for one of them. The platform hooks (GetGPUListPlatformSpecific,
// CreateGPUPlatformSpecific) answer it; the engine manager installs them
// when it is made, so the buffers never reach up to the hooks. Before that
// the GPU manager lists no GPU.
class KTAVGPUPlatformInterface {
public:
    virtual ~KTAVGPUPlatformInterface() = default;

    virtual std::vector<KTAVGPUInfo> GetGPUList() = 0;
    // A GPU object for the description, not initialised; empty when the
    // platform makes none.
    virtual std::shared_ptr<KTAVGPUInterface> CreateGPU(const KTAVGPUInfo* info) = 0;

    // The installed platform, null while there is none.
    static KTAVGPUPlatformInterface* GetInstalled();
    // The platform must outlive every later call; null uninstalls. Answers
    // the one installed before.
    static KTAVGPUPlatformInterface* Install(KTAVGPUPlatformInterface* platform);
};
