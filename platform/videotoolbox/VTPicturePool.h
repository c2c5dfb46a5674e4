#pragma once

#include "platform/corevideo/CVPixelBufferPool.h"

#include <cstdint>
#include <string>

// The pixel buffers a decoder hands out: from a pool of the destination
// format, made anew when the picture size changes, each carrying the
// colour-primaries attachment it is given.
class VTPicturePool {
public:
    explicit VTPicturePool(uint32_t pixelFormat) : mPixelFormat(pixelFormat) {}
    ~VTPicturePool();
    VTPicturePool(const VTPicturePool&) = delete;
    VTPicturePool& operator=(const VTPicturePool&) = delete;

    // A new buffer (the caller's); null when none can be made. colorPrimaries
    // is the attachment's text (empty: none).
    CVPixelBufferRef Make(int32_t width, int32_t height, const std::string& colorPrimaries);
    uint32_t GetPixelFormat() const { return mPixelFormat; }

private:
    const uint32_t mPixelFormat;
    CVPixelBufferPoolRef mPool = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};
