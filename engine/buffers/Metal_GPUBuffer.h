#pragma once

#include "platform/corevideo/CVPixelBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>

class MTLTexture;

// One GPU picture: either up to three plane textures (uploads, renderers)
// or one retained pixel buffer (capture and decoders), never both. ready is
// set when a draw that used the buffer has completed on the GPU and cleared
// whenever the content is replaced. The content is changed only under the
// owning media buffer's write lock; ready and planeCount may be touched by
// readers too, so they are atomic.
class Metal_GPUBuffer {
public:
    Metal_GPUBuffer() = default;
    Metal_GPUBuffer(const Metal_GPUBuffer&) = delete;
    Metal_GPUBuffer& operator=(const Metal_GPUBuffer&) = delete;
    // Runs Release.
    virtual ~Metal_GPUBuffer();

    // A texture for plane 0 or a pixel buffer is held.
    virtual bool IsValid() const;
    // Drops the three textures and the pixel buffer.
    virtual void Release();

    // Stores the texture of plane 0 to 2 (other planes are ignored), clears
    // ready and drops any pixel buffer.
    void SetPlaneTexture(int plane, std::shared_ptr<MTLTexture> texture);
    std::shared_ptr<MTLTexture> GetPlaneTexture(int plane) const;
    CVPixelBufferRef GetPixelBuffer() const { return pixelBuffer; }

    // Releases the pixel buffer held, retains and stores the given one (when
    // not null), drops the plane textures and clears ready.
    static void AttachPixelBuffer(Metal_GPUBuffer* buffer, CVPixelBufferRef pixelBuffer);

    std::shared_ptr<MTLTexture> planeTexture[3];
    CVPixelBufferRef pixelBuffer = nullptr;
    std::atomic<int64_t> planeCount{0};
    std::atomic<bool> ready{false};
};
