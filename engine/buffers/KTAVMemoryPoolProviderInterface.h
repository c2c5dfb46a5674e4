#pragma once

#include <cstdint>
#include <memory>

class KTAVMemoryPoolGPU;
class KTAVMemoryPoolRAM;

// Where media buffer storage takes its pools from. The engine manager owns
// the pools; it implements this and installs itself when it is made
// (KTAVManager::GetInstance), so the buffers never reach up to it. Before
// that, storage finds no pool, as with a manager that has made none.
class KTAVMemoryPoolProviderInterface {
public:
    virtual ~KTAVMemoryPoolProviderInterface() = default;

    // Empty when there is no RAM pool.
    virtual std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const = 0;
    // Empty when that GPU has no pool.
    virtual std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t gpuID) const = 0;

    // The installed provider, null while there is none.
    static KTAVMemoryPoolProviderInterface* GetInstalled();
    // The provider must outlive every later call; null uninstalls.
    static void Install(KTAVMemoryPoolProviderInterface* provider);
};
