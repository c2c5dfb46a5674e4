#include "engine/buffers/Metal_GPUBuffer.h"

#include "platform/metal/MTLTexture.h"

Metal_GPUBuffer::~Metal_GPUBuffer()
{
    // Not virtual dispatch here: the base's own release.
    Metal_GPUBuffer::Release();
}

bool Metal_GPUBuffer::IsValid() const
{
    return planeTexture[0] != nullptr || pixelBuffer != nullptr;
}

void Metal_GPUBuffer::Release()
{
    for (auto& texture : planeTexture)
        texture.reset();
    if (pixelBuffer) {
        CVPixelBufferRelease(pixelBuffer);
        pixelBuffer = nullptr;
    }
}

void Metal_GPUBuffer::SetPlaneTexture(int plane, std::shared_ptr<MTLTexture> texture)
{
    if (plane < 0 || plane > 2)
        return;
    planeTexture[plane] = std::move(texture);
    ready.store(false, std::memory_order_release);
    if (pixelBuffer) {
        CVPixelBufferRelease(pixelBuffer);
        pixelBuffer = nullptr;
    }
}

std::shared_ptr<MTLTexture> Metal_GPUBuffer::GetPlaneTexture(int plane) const
{
    return plane >= 0 && plane <= 2 ? planeTexture[plane] : nullptr;
}

void Metal_GPUBuffer::AttachPixelBuffer(Metal_GPUBuffer* buffer, CVPixelBufferRef pixelBuffer)
{
    if (!buffer)
        return;
    if (buffer->pixelBuffer)
        CVPixelBufferRelease(buffer->pixelBuffer);
    buffer->pixelBuffer = pixelBuffer ? CVPixelBufferRetain(pixelBuffer) : nullptr;
    for (auto& texture : buffer->planeTexture)
        texture.reset();
    buffer->ready.store(false, std::memory_order_release);
}
