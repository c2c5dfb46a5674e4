#pragma once

#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/buffers/KTAVMediaBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"

#include <cstdint>
#include <memory>
#include <string>

class KTAVLogThrottle;

// The video kind of media buffer: a KTAVVideoFormat and the picture's bytes
// in RAM (laid out as the FourCC says) or on a GPU. Made only by the two
// factories; its storage kind never changes, so the copies between RAM and
// GPU make new buffers with this buffer's name, format, time stamp and
// duration.
class KTAVVideoBuffer : public KTAVMediaBuffer {
public:
    // A RAM picture. size 0 takes the size from the format: the used size is
    // width x height x bits per pixel / 8, the capacity the same with width
    // and height raised to multiples of 32. Null when the pool gives no block.
    static std::shared_ptr<KTAVVideoBuffer> GetVideoBuffer_RAM(const std::string& name, const KTAVVideoFormat& format,
                                                               uint32_t size, bool clear);
    // A GPU picture on that GPU, empty until filled. Null when the storage
    // cannot be made.
    static std::shared_ptr<KTAVVideoBuffer> GetVideoBuffer_GPU(const std::string& name, const KTAVVideoFormat& format,
                                                               uint64_t gpuID,
                                                               KTAVBufferGPUConfig::GPUBufferType bufferType,
                                                               const uint8_t* source, int64_t sourceSize);

    KTAVMediaType GetMediaType() const override { return KTAVMediaTypeVideo; }
    // The buffer's own format object; empty without a format or when the
    // format is not a video format.
    virtual KTAVVideoFormatPtr GetVideoFormat() const
    {
        return std::dynamic_pointer_cast<KTAVVideoFormat>(GetMediaFormat());
    }

    // A new buffer object over the same picture storage, with a copy of the
    // format, the same name, time stamp, duration and flags, so that the
    // copy can be re-stamped while holders of this one read theirs. The
    // storage is shared for reading: neither buffer's picture may be written
    // afterwards. Null for a buffer without format or storage.
    static std::shared_ptr<KTAVVideoBuffer> ShareStorage(const std::shared_ptr<KTAVVideoBuffer>& source);

    // A new RAM buffer with this picture (downloaded from the GPU when it
    // lies there). The output is set only on success.
    virtual KTAVResult CopyToRAM(int64_t handle, KTAVMediaBufferPtr* output);
    // A new GPU buffer on targetGPUID with this picture (uploaded from RAM,
    // or copied on the GPU).
    virtual KTAVResult CopyToGPU(int64_t handle, uint64_t targetGPUID, KTAVBufferGPUConfig::GPUBufferType bufferType,
                                 KTAVMediaBufferPtr* output);
    // A new GPU buffer on this buffer's GPU with the picture converted by
    // parameters (passed to the GPU object untouched); ErrNotImplemented for
    // a RAM picture.
    virtual KTAVResult CopyToGPUConverted(int64_t handle, KTAVMediaBufferPtr* output, const void* parameters);
    // Writes the picture as PNG on a thread of its own; OkNoDataChanged at once.
    virtual KTAVResult SaveAsPNGAsync(const std::string& path, const KTAVVideoFormatPtr& sizeFormat);
    // Writes the picture as an 8-bit RGB PNG file, scaled to sizeFormat's
    // width and height when given. A path without extension gets ".png".
    // ErrNotImplemented without a scaler, the scaler's failure, or
    // ErrInvalidPath when the file cannot be written (nothing is then left).
    virtual KTAVResult SaveAsPNG(const std::string& path, const KTAVVideoFormatPtr& sizeFormat);

    // Black in the picture's layout; nothing without a format or RAM storage.
    void Clear();
    // Every pixel one colour (YUV layouts through the format's colour
    // matrix and range); nothing without a format or RAM storage.
    void FillWithColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void FillWithCyan() { FillWithColor(0, 255, 255, 255); }

    // Where Clear reports a FourCC it has no black for.
    static KTAVLogThrottle& GetClearLog();

protected:
    explicit KTAVVideoBuffer(const std::string& name) : KTAVMediaBuffer(name) {}
    KTAVVideoBuffer(const std::string& name, const KTAVVideoFormat& format);
};

using KTAVVideoBufferPtr = std::shared_ptr<KTAVVideoBuffer>;
