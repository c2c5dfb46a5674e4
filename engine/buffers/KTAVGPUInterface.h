#pragma once

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/core/KTAVResult.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVVideoFormat;
class Metal_GPUBuffer;

// The engine's GPU object, one per GPU in use, reached only through the GPU
// manager and always held by shared pointers. It makes the GPU buffers that
// GPU frames live in and moves pictures between them and RAM.
class KTAVGPUInterface : public std::enable_shared_from_this<KTAVGPUInterface> {
public:
    virtual ~KTAVGPUInterface() = default;

    virtual KTAVResult Init() = 0;
    virtual void Deinit() = 0;
    virtual int64_t GetID() const = 0;
    virtual std::string GetName() const = 0;
    virtual int32_t GetKind() const = 0;

    // A new empty buffer; reserved and config are not used by every GPU.
    virtual Metal_GPUBuffer* NewBuffer(int32_t reserved, KTAVBufferGPUConfig config) = 0;
    // Frees old, then makes a new buffer.
    virtual Metal_GPUBuffer* ReallocateBuffer(Metal_GPUBuffer* old, int32_t reserved, KTAVBufferGPUConfig config) = 0;
    // A null buffer is ignored.
    virtual void FreeBuffer(Metal_GPUBuffer* buffer) = 0;

    // Handles start at 1; the caller keeps -1 while it holds none.
    virtual KTAVResult AllocateCopyResources(int64_t* handle) = 0;
    virtual KTAVResult ReleaseCopyResources(int64_t handle) = 0;

    // Downloads source into destination: *size holds the capacity on entry,
    // the bytes written on return.
    virtual KTAVResult CopyToRAM(int64_t handle, Metal_GPUBuffer* source, uint8_t* destination, int64_t* size) = 0;
    // Uploads a RAM picture laid out as format says.
    virtual KTAVResult CopyFromRAM(int64_t handle, const uint8_t* source, const KTAVVideoFormat& format,
                                   Metal_GPUBuffer* destination) = 0;
    // Makes destination show source's picture.
    virtual KTAVResult CopyGPUToGPU(Metal_GPUBuffer* source, Metal_GPUBuffer* destination) = 0;
    virtual KTAVResult Reserved1() = 0;
    virtual KTAVResult Reserved2() = 0;
    // Makes destination show source's picture converted by the caller's
    // parameters (passed through untouched).
    virtual KTAVResult ConvertGPUToGPU(int64_t handle, Metal_GPUBuffer* source, Metal_GPUBuffer* destination,
                                       const void* parameters) = 0;
};
