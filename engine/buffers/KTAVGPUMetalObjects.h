#pragma once

#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "platform/corevideo/CVMetalTextureCache.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class KTAVMetalLayer;
class MTLBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLDeviceObserver;
class MTLLibrary;
class MTLRenderPipelineState;

// The last frame a draw finished with: replaced on the GPU's completion
// thread, read by the layer's redraw, under its own small lock. Shared with
// the completion handlers, which may outlive the GPU object.
struct KTAVGPUMetalLastFrame {
    std::mutex mutex;
    KTAVMediaBufferPtr frame;
};

// The Metal and CoreVideo objects of one GPU object, kept apart from its
// class. Everything is empty until Init.
struct KTAVGPUMetalObjects {
    KTAVGPUMetalObjects() = default;
    KTAVGPUMetalObjects(const KTAVGPUMetalObjects&) = delete;
    KTAVGPUMetalObjects& operator=(const KTAVGPUMetalObjects&) = delete;
    ~KTAVGPUMetalObjects()
    {
        if (textureCache)
            CFRelease(textureCache);
    }

    std::shared_ptr<KTAVMetalLayer> layer;
    std::shared_ptr<MTLDevice> device;
    std::shared_ptr<MTLDeviceObserver> deviceObserver;
    std::shared_ptr<MTLCommandQueue> commandQueue;
    std::shared_ptr<MTLLibrary> library;
    // A 4x4 column-major matrix: identity after Init, the aspect fit of the
    // last draw afterwards.
    std::shared_ptr<MTLBuffer> scaleBuffer;
    std::shared_ptr<MTLBuffer> quadBuffer;
    std::shared_ptr<MTLBuffer> bt601Buffer;
    std::shared_ptr<MTLBuffer> bt709Buffer;
    std::map<std::string, std::shared_ptr<MTLRenderPipelineState>> pipelines;
    CVMetalTextureCacheRef textureCache = nullptr;
    std::shared_ptr<KTAVGPUMetalLastFrame> lastFrame = std::make_shared<KTAVGPUMetalLastFrame>();
    // The layer's size in pixels at the last draw: width in the low 32 bits,
    // height in the high 32 bits. Read without the drawing lock.
    std::atomic<int64_t> drawableSize{0};
};
