#pragma once

#include <memory>

class KTAVGPUManager;

// Test controls of the GPU manager.
class KTAVGPUManagerTesting {
public:
    // A manager of its own, apart from the process's one, fresh as the
    // process's is before its first Init; it uses the installed platform.
    static std::unique_ptr<KTAVGPUManager> MakeSeparateManager();
};
