#pragma once

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/core/KTAVResult.h"

#include <cstdint>
#include <memory>

class KTAVVideoBuffer;

// One copy-resource handle of one GPU object, kept by a unit for its copies
// to and from that GPU. One owner uses it at a time; it takes no lock.
class KTAVGPUResources {
public:
    KTAVGPUResources() = default;
    KTAVGPUResources(const KTAVGPUResources&) = delete;
    KTAVGPUResources& operator=(const KTAVGPUResources&) = delete;
    // Gives the handle back.
    virtual ~KTAVGPUResources();

    // A handle of that GPU, replacing the one held (given back); nothing
    // when that GPU's handle is held already (OkNoDataChanged).
    KTAVResult AllocateResources(uint64_t gpuID);
    // Gives the handle back to its GPU object; the fields keep their values.
    KTAVResult Release();

    // The buffer copied to the held GPU with the platform's default buffer type.
    KTAVResult CopyToGPU(const std::shared_ptr<KTAVVideoBuffer>& buffer, KTAVMediaBufferPtr* output);
    // The buffer copied to RAM; with follow, a handle of the buffer's own GPU
    // is taken first when the held one is not of it.
    KTAVResult CopyToRAM(const std::shared_ptr<KTAVVideoBuffer>& buffer, KTAVMediaBufferPtr* output, bool follow);

    uint64_t GetGPUID() const { return mGPUID; }
    int64_t GetHandle() const { return mHandle; }

private:
    uint64_t mGPUID = static_cast<uint64_t>(-1);
    int64_t mHandle = -1;
};
