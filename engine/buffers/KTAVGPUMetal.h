#pragma once

#include "engine/buffers/KTAVGPUInfo.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVToneMappingParameters.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct KTAVGPUMetalCopyBufferResources;
class KTAVLogThrottle;
class KTAVMetalLayer;
class MTLDevice;
struct KTAVGPUMetalObjects;

// The GPU object of this platform, over Metal (here the software GPU). It
// opens the device of its description with a command queue, the shader
// library and one render pipeline per fragment shader; makes the GPU
// buffers GPU frames live in; uploads and downloads pictures; hands out
// copy-resource handles; and draws frames into its Metal layer.
//
// Locks: the drawing mutex guards Init, Deinit and RenderFrame; the
// resources mutex (taken inside it) the handle map, the copies' device and
// the last tone-mapping parameters. Copies and buffer
// calls take no lock of their own: their callers hold the media buffers'
// locks or own the buffers.
class KTAVGPUMetal : public KTAVGPUInterface {
public:
    // Copies the description when given; opens nothing.
    explicit KTAVGPUMetal(const KTAVGPUInfo* info);
    ~KTAVGPUMetal() override;

    // Ok; ErrNotInitialized without device or shader library, ErrTimeOut
    // without texture cache, ErrUnknown when a shader function or pipeline
    // is missing.
    KTAVResult Init() override;
    void Deinit() override;
    int64_t GetID() const override { return mInfo.gpuID; }
    std::string GetName() const override { return mInfo.name; }
    int32_t GetKind() const override { return mInfo.kind; }

    Metal_GPUBuffer* NewBuffer(int32_t reserved, KTAVBufferGPUConfig config) override;
    Metal_GPUBuffer* ReallocateBuffer(Metal_GPUBuffer* old, int32_t reserved, KTAVBufferGPUConfig config) override;
    void FreeBuffer(Metal_GPUBuffer* buffer) override;

    KTAVResult AllocateCopyResources(int64_t* handle) override;
    KTAVResult ReleaseCopyResources(int64_t handle) override;

    KTAVResult CopyToRAM(int64_t handle, Metal_GPUBuffer* source, uint8_t* destination, int64_t* size) override;
    // OkNoDataChanged, with nothing changed, for a zero size or a FourCC
    // other than "NV12", "YUY2", "RGBA" and "BGRA".
    KTAVResult CopyFromRAM(int64_t handle, const uint8_t* source, const KTAVVideoFormat& format,
                           Metal_GPUBuffer* destination) override;
    KTAVResult CopyGPUToGPU(Metal_GPUBuffer* source, Metal_GPUBuffer* destination) override;
    KTAVResult Reserved1() override { return KTAVResult::Ok; }
    KTAVResult Reserved2() override { return KTAVResult::Ok; }
    // The HDR-to-SDR copy: parameters point at a KTAVToneMappingParameters
    // record. Destination shows source's picture with a tone curve on each
    // luma (or colour) sample; chroma and alpha are copied. ErrNullPointer
    // without parameters.
    KTAVResult ConvertGPUToGPU(int64_t handle, Metal_GPUBuffer* source, Metal_GPUBuffer* destination,
                               const void* parameters) override;

    // Draws a video frame held in GPU storage into the layer, keeping its
    // display aspect (the rest cleared to black). Returns once the draw is
    // committed; the frame becomes the last frame when the GPU is done.
    KTAVResult RenderFrame(const KTAVMediaBufferPtr& frame);

    // Null before Init.
    std::shared_ptr<KTAVMetalLayer> GetLayer() const;
    // The layer's pixel size at the last draw: width in the low 32 bits,
    // height in the high 32 bits.
    int64_t GetDrawableSize() const;
    std::shared_ptr<MTLDevice> GetDevice() const;
    // The frame the last completed draw showed; empty before the first.
    KTAVMediaBufferPtr GetLastFrame() const;

    // Every GPU the system lists, in its order.
    static std::vector<KTAVGPUInfo> EnumerateGPUs();

    // Where device notifications (a GPU added or removed) are logged; they
    // never end the process.
    static KTAVLogThrottle& GetDeviceNotificationLog();

private:
    friend class KTAVGPUMetalTesting;

    KTAVResult InitLocked();
    // The opened device, for the copies (under the resources mutex).
    std::shared_ptr<MTLDevice> GetCopyDevice() const;
    KTAVResult UploadPlane(Metal_GPUBuffer* destination, int plane, uint32_t pixelFormat, int32_t width,
                           int32_t height, const uint8_t* bytes, int32_t bytesPerRow);

    KTAVGPUInfo mInfo;
    std::unique_ptr<KTAVGPUMetalObjects> mObjects;
    mutable CNoxThreadMutex mDrawingMutex{true};
    mutable CNoxThreadMutex mResourcesMutex{true};
    std::map<int64_t, std::shared_ptr<KTAVGPUMetalCopyBufferResources>> mHandles;
    int64_t mHandleCounter = 0;
    // Set by Init, cleared by Deinit; read by copies, which must not take
    // the drawing mutex while they hold frame locks.
    std::shared_ptr<MTLDevice> mCopyDevice;
    std::optional<KTAVToneMappingParameters> mLastToneMapping;
};
