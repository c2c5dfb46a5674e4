#include "engine/buffers/KTAVGPUMetal.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVGPUMetalObjects.h"
#include "engine/buffers/KTAVToneMappingParameters.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

struct PlaneLayout {
    MTLPixelFormat format;
    int32_t width;
    int32_t height;
    size_t offset;
};

// The planes of an upload: NV12 as luma and half-size interleaved chroma,
// the packed formats as one plane. Empty for other FourCCs.
std::vector<PlaneLayout> UploadPlanes(const KTAVVideoFormat& format)
{
    const int32_t w = format.mWidth;
    const int32_t h = format.mHeight;
    const size_t luma = static_cast<size_t>(format.mStride) * static_cast<size_t>(h);
    switch (format.mFourCC) {
    case KTAVMakeFourCC("NV12"):
        return {{MTLPixelFormatR8Unorm, w, h, 0}, {MTLPixelFormatRG8Unorm, w / 2, h / 2, luma}};
    case KTAVMakeFourCC("YUY2"):
        return {{MTLPixelFormatGBGR422, w, h, 0}};
    case KTAVMakeFourCC("RGBA"):
        return {{MTLPixelFormatRGBA8Unorm, w, h, 0}};
    case KTAVMakeFourCC("BGRA"):
        return {{MTLPixelFormatBGRA8Unorm, w, h, 0}};
    default:
        return {};
    }
}

// A copy of a pixel buffer, plane by plane; null when none can be made.
CVPixelBufferRef CopyPixelBuffer(CVPixelBufferRef source)
{
    CVPixelBufferRef copy = nullptr;
    if (CVPixelBufferCreate(kCFAllocatorDefault, CVPixelBufferGetWidth(source), CVPixelBufferGetHeight(source),
                            CVPixelBufferGetPixelFormatType(source), nullptr, &copy) != kCVReturnSuccess)
        return nullptr;
    CVPixelBufferLockBaseAddress(source, kCVPixelBufferLock_ReadOnly);
    CVPixelBufferLockBaseAddress(copy, 0);
    const size_t planes = std::max<size_t>(1, CVPixelBufferGetPlaneCount(source));
    for (size_t p = 0; p < planes; ++p) {
        const auto* from = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(source, p));
        auto* to = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(copy, p));
        const size_t fromRow = CVPixelBufferGetBytesPerRowOfPlane(source, p);
        const size_t toRow = CVPixelBufferGetBytesPerRowOfPlane(copy, p);
        const size_t rows = CVPixelBufferGetHeightOfPlane(copy, p);
        if (!from || !to)
            continue;
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(to + r * toRow, from + r * fromRow, std::min(fromRow, toRow));
    }
    CVPixelBufferUnlockBaseAddress(copy, 0);
    CVPixelBufferUnlockBaseAddress(source, kCVPixelBufferLock_ReadOnly);
    return copy;
}

// The tone curve as a table over 8-bit samples: the sample is scaled by the
// exposure (16 neutral) and by 100 / luminance ratio, then compressed with
// y = 2x / (1 + x) and clipped, so that with the default parameters black
// and white stay where they are and the mid-tones rise.
std::array<uint8_t, 256> ToneCurve(const KTAVToneMappingParameters& parameters)
{
    double gain = parameters.exposure / 16.0;
    if (parameters.luminanceRatio > 0.0)
        gain *= 100.0 / parameters.luminanceRatio;
    if (!std::isfinite(gain) || gain < 0.0)
        gain = 1.0;
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const double x = gain * i / 255.0;
        const double y = std::min(1.0, 2.0 * x / (1.0 + x));
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(std::lround(y * 255.0));
    }
    return table;
}

// Which bytes of a plane of this pixel format carry luma or colour (the
// rest, chroma and alpha, stays): every byte of a one-channel plane, the
// even bytes of 4:2:2, the colour bytes of 32-bit RGB; none for chroma.
bool IsToneSample(MTLPixelFormat format, size_t byteIndex)
{
    switch (format) {
    case MTLPixelFormatR8Unorm:
        return true;
    case MTLPixelFormatGBGR422:
        return byteIndex % 2 == 0;
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatBGRA8Unorm:
        return byteIndex % 4 != 3;
    default:
        return false;
    }
}

void ApplyToneCurve(const std::array<uint8_t, 256>& curve, MTLPixelFormat format, uint8_t* row, size_t rowBytes)
{
    for (size_t i = 0; i < rowBytes; ++i) {
        if (IsToneSample(format, i))
            row[i] = curve[row[i]];
    }
}

} // namespace

KTAVResult KTAVGPUMetal::CopyToRAM(int64_t, Metal_GPUBuffer* source, uint8_t* destination, int64_t* size)
{
    if (!source || !destination || !size) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (const auto device = GetCopyDevice(); device && !device->canRun(MTLSoftwareGPUOperation::CopyToRAM))
        return KTAVResult::ErrUnknown;
    const int64_t capacity = *size;
    int64_t written = 0;
    // Whole planes, one after the other, as far as the capacity reaches.
    auto fits = [&](int64_t bytes) { return bytes >= 0 && written + bytes <= capacity; };

    if (CVPixelBufferRef pixels = source->pixelBuffer) {
        CVPixelBufferLockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
        const size_t planes = std::max<size_t>(1, CVPixelBufferGetPlaneCount(pixels));
        for (size_t p = 0; p < planes; ++p) {
            const auto* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(pixels, p));
            const int64_t bytes = static_cast<int64_t>(CVPixelBufferGetBytesPerRowOfPlane(pixels, p)
                                                       * CVPixelBufferGetHeightOfPlane(pixels, p));
            if (!base || !fits(bytes))
                break;
            std::memcpy(destination + written, base, static_cast<size_t>(bytes));
            written += bytes;
        }
        CVPixelBufferUnlockBaseAddress(pixels, kCVPixelBufferLock_ReadOnly);
    } else {
        const int64_t planes = std::min<int64_t>(source->planeCount.load(std::memory_order_acquire), 3);
        for (int64_t p = 0; p < planes; ++p) {
            const std::shared_ptr<MTLTexture> texture = source->planeTexture[p];
            if (!texture)
                break;
            const size_t bytesPerRow = static_cast<size_t>(texture->width()) * MTLPixelFormatBytesPerPixel(texture->pixelFormat());
            const int64_t bytes = static_cast<int64_t>(bytesPerRow * texture->height());
            if (!fits(bytes))
                break;
            texture->getBytes(destination + written, bytesPerRow,
                              MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0);
            written += bytes;
        }
    }
    *size = written;
    return KTAVResult::Ok;
}

KTAVResult KTAVGPUMetal::CopyFromRAM(int64_t, const uint8_t* source, const KTAVVideoFormat& format,
                                     Metal_GPUBuffer* destination)
{
    if (!source || !destination) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (const auto device = GetCopyDevice(); device && !device->canRun(MTLSoftwareGPUOperation::CopyFromRAM))
        return KTAVResult::ErrUnknown;
    if (format.mWidth <= 0 || format.mHeight <= 0)
        return KTAVResult::OkNoDataChanged;
    const std::vector<PlaneLayout> planes = UploadPlanes(format);
    if (planes.empty())
        return KTAVResult::OkNoDataChanged;
    // A plane too small to exist (NV12 of one row) leaves the buffer as it was.
    for (const PlaneLayout& plane : planes) {
        if (plane.width <= 0 || plane.height <= 0)
            return KTAVResult::OkNoDataChanged;
    }
    for (size_t i = 0; i < planes.size(); ++i) {
        const PlaneLayout& plane = planes[i];
        auto texture = MTLTexture::Make(MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(
            plane.format, static_cast<NSUInteger>(plane.width), static_cast<NSUInteger>(plane.height), false));
        if (!texture)
            return KTAVResult::ErrInsufficientMemory;
        texture->replaceRegion(MTLRegionMake2D(0, 0, texture->width(), texture->height()), 0, source + plane.offset,
                               static_cast<NSUInteger>(format.mStride));
        destination->SetPlaneTexture(static_cast<int>(i), std::move(texture));
    }
    for (size_t i = planes.size(); i < 3; ++i)
        destination->SetPlaneTexture(static_cast<int>(i), nullptr);
    destination->planeCount.store(static_cast<int64_t>(planes.size()), std::memory_order_release);
    return KTAVResult::Ok;
}

KTAVResult KTAVGPUMetal::CopyGPUToGPU(Metal_GPUBuffer* source, Metal_GPUBuffer* destination)
{
    if (!source || !destination) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (source == destination)
        return KTAVResult::Ok;
    if (CVPixelBufferRef pixels = source->pixelBuffer) {
        CVPixelBufferRef copy = CopyPixelBuffer(pixels);
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        Metal_GPUBuffer::AttachPixelBuffer(destination, copy);
        CVPixelBufferRelease(copy);
        destination->planeCount.store(source->planeCount.load(std::memory_order_acquire), std::memory_order_release);
        return KTAVResult::Ok;
    }
    const int64_t planes = std::min<int64_t>(source->planeCount.load(std::memory_order_acquire), 3);
    std::shared_ptr<MTLTexture> copies[3];
    for (int64_t p = 0; p < planes; ++p) {
        const std::shared_ptr<MTLTexture>& from = source->planeTexture[p];
        if (!from)
            continue;
        copies[p] = MTLTexture::Make(
            MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(from->pixelFormat(), from->width(), from->height(), false));
        if (!copies[p])
            return KTAVResult::ErrInsufficientMemory;
        const size_t rowBytes = static_cast<size_t>(from->width()) * MTLPixelFormatBytesPerPixel(from->pixelFormat());
        for (NSUInteger row = 0; row < from->height(); ++row)
            std::memcpy(copies[p]->GetBytes() + row * copies[p]->GetBytesPerRow(),
                        from->GetBytes() + row * from->GetBytesPerRow(), rowBytes);
    }
    for (int p = 0; p < 3; ++p)
        destination->SetPlaneTexture(p, std::move(copies[p]));
    destination->planeCount.store(planes, std::memory_order_release);
    return KTAVResult::Ok;
}

KTAVResult KTAVGPUMetal::ConvertGPUToGPU(int64_t, Metal_GPUBuffer* source, Metal_GPUBuffer* destination,
                                         const void* parameters)
{
    if (!source || !destination || !parameters) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVToneMappingParameters toneMapping = *static_cast<const KTAVToneMappingParameters*>(parameters);
    {
        CNoxThreadMutexLocker locker(mResourcesMutex);
        mLastToneMapping = toneMapping;
        if (mCopyDevice && !mCopyDevice->canRun(MTLSoftwareGPUOperation::ConvertHDRToSDR))
            return KTAVResult::ErrUnknown;
    }
    if (source == destination)
        return KTAVResult::ErrInvalidParameter;
    const KTAVResult copied = CopyGPUToGPU(source, destination);
    if (!copied.Succeeded())
        return copied;
    const std::array<uint8_t, 256> curve = ToneCurve(toneMapping);

    if (CVPixelBufferRef pixels = destination->pixelBuffer) {
        // A camera's buffer: luma of the two-plane layouts, colour of BGRA.
        CVPixelBufferLockBaseAddress(pixels, 0);
        const size_t planes = CVPixelBufferGetPlaneCount(pixels);
        const MTLPixelFormat format = planes >= 2 ? MTLPixelFormatR8Unorm : MTLPixelFormatBGRA8Unorm;
        if (auto* base = static_cast<uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(pixels, 0))) {
            const size_t rowBytes = CVPixelBufferGetBytesPerRowOfPlane(pixels, 0);
            const size_t rows = CVPixelBufferGetHeightOfPlane(pixels, 0);
            for (size_t r = 0; r < rows; ++r)
                ApplyToneCurve(curve, format, base + r * rowBytes, rowBytes);
        }
        CVPixelBufferUnlockBaseAddress(pixels, 0);
        return KTAVResult::Ok;
    }
    const int64_t planes = std::min<int64_t>(destination->planeCount.load(std::memory_order_acquire), 3);
    for (int64_t p = 0; p < planes; ++p) {
        const std::shared_ptr<MTLTexture>& texture = destination->planeTexture[p];
        if (!texture)
            continue;
        const size_t rowBytes = static_cast<size_t>(texture->width()) * MTLPixelFormatBytesPerPixel(texture->pixelFormat());
        for (NSUInteger row = 0; row < texture->height(); ++row)
            ApplyToneCurve(curve, texture->pixelFormat(), texture->GetBytes() + row * texture->GetBytesPerRow(), rowBytes);
    }
    return KTAVResult::Ok;
}
