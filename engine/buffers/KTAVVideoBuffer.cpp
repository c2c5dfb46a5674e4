#include "engine/buffers/KTAVVideoBuffer.h"

#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The buffers the factories make: one allocation for buffer and control
// block, with the constructor kept out of the public interface.
class KTAVMadeVideoBuffer final : public KTAVVideoBuffer {
public:
    KTAVMadeVideoBuffer(const std::string& name, const KTAVVideoFormat& format) : KTAVVideoBuffer(name, format) {}
};

uint64_t RoundUpTo32(uint64_t value)
{
    return (value + 31) / 32 * 32;
}

// The bytes an upload reads from a RAM picture: up to the end of the last
// row of its last plane. 0 when the layout cannot be uploaded as it is (a
// stride shorter than a row).
int64_t UploadBytes(const KTAVVideoFormat& format)
{
    const int64_t w = format.mWidth;
    const int64_t h = format.mHeight;
    const int64_t stride = format.mStride;
    if (w <= 0 || h <= 0)
        return 0;
    int64_t rowBytes;
    switch (format.mFourCC) {
    case KTAVMakeFourCC("NV12"):
        if (stride < w)
            return 0;
        return stride * h + (h / 2 > 0 ? (h / 2 - 1) * stride + 2 * (w / 2) : 0);
    case KTAVMakeFourCC("YUY2"):
        rowBytes = 2 * w;
        break;
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"):
        rowBytes = 4 * w;
        break;
    default:
        return 0;
    }
    if (stride < rowBytes)
        return 0;
    return (h - 1) * stride + rowBytes;
}


// What every copy starts from: somewhere to put it and the buffer's format.
// ErrNullPointer, after an assertion, without either.
KTAVResult GetFormatForCopy(const KTAVVideoBuffer& buffer, const KTAVMediaBufferPtr* output,
                            KTAVVideoFormatPtr* format)
{
    if (!output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *format = buffer.GetVideoFormat();
    if (!*format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return KTAVResult::Ok;
}

// The id and GPU object of a GPU buffer's storage, reached before any lock.
KTAVResult GetStorageGPU(const KTAVMediaBuffer& buffer, uint64_t* gpuID, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    const KTAVResult result = buffer.GetGPUStorageID(gpuID);
    if (!result.Succeeded())
        return result;
    return KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(*gpuID), gpu);
}

// Runs copyBytes on the storages with the original read-locked, then the
// copy write-locked; a lock's failure is the answer.
template <typename From, typename To, typename CopyBytes>
KTAVResult CopyLocked(const KTAVMediaBufferPtr& original, const KTAVMediaBufferPtr& copy, CopyBytes copyBytes)
{
    KTAVResult result(KTAVResult::ErrNotImplemented);
    std::shared_ptr<From> from;
    KTAVMediaBufferReadLock lock(original, &from, &result);
    if (!result.Succeeded())
        return result;
    std::shared_ptr<To> to;
    KTAVMediaBufferWriteLock copyLock(copy, &to, &result);
    if (!result.Succeeded())
        return result;
    return copyBytes(*from, *to);
}

// The finished copy takes the original's time stamp and duration.
void HandOutCopy(const KTAVMediaBuffer& original, std::shared_ptr<KTAVVideoBuffer> copy, KTAVMediaBufferPtr* output)
{
    copy->SetTimestamp(original.GetTimestamp());
    copy->SetDuration(original.GetDuration());
    *output = std::move(copy);
}

} // namespace

KTAVVideoBuffer::KTAVVideoBuffer(const std::string& name, const KTAVVideoFormat& format)
    : KTAVMediaBuffer(name)
{
    mFormat = std::make_shared<KTAVVideoFormat>(format);
}

std::shared_ptr<KTAVVideoBuffer> KTAVVideoBuffer::GetVideoBuffer_RAM(const std::string& name,
                                                                     const KTAVVideoFormat& format, uint32_t size,
                                                                     bool clear)
{
    auto buffer = std::make_shared<KTAVMadeVideoBuffer>(name, format);
    uint64_t capacity = size;
    uint64_t used = size;
    if (size == 0) {
        // In 64 bits, so that no picture size wraps into a short block; a
        // negative dimension counts as 0.
        const uint64_t w = format.mWidth > 0 ? static_cast<uint64_t>(format.mWidth) : 0;
        const uint64_t h = format.mHeight > 0 ? static_cast<uint64_t>(format.mHeight) : 0;
        const uint64_t b = format.mBitsPerPixel > 0 ? static_cast<uint64_t>(format.mBitsPerPixel) : 0;
        capacity = RoundUpTo32(w) * b * RoundUpTo32(h) / 8;
        used = w * b * h / 8;
        if (capacity == 0)
            KTAVAssertionFailed();
    }
    if (capacity > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
        || !buffer->AllocateRAM(static_cast<int64_t>(capacity), nullptr, 0).Succeeded()) {
        KTAVAssertionFailed();
        return nullptr;
    }
    {
        std::shared_ptr<KTAVBufferRAM> storage;
        KTAVMediaBufferWriteLock lock(buffer, &storage);
        if (lock.IsLocked())
            storage->SetSize(static_cast<int64_t>(used));
    }
    if (clear)
        buffer->Clear();
    return buffer;
}

std::shared_ptr<KTAVVideoBuffer> KTAVVideoBuffer::GetVideoBuffer_GPU(const std::string& name,
                                                                     const KTAVVideoFormat& format, uint64_t gpuID,
                                                                     KTAVBufferGPUConfig::GPUBufferType bufferType,
                                                                     const uint8_t* source, int64_t sourceSize)
{
    auto buffer = std::make_shared<KTAVMadeVideoBuffer>(name, format);
    KTAVBufferGPUConfig config;
    config.mGPUID = gpuID;
    config.mBufferType = bufferType;
    config.mWidth = format.mWidth;
    config.mHeight = format.mHeight;
    config.mSourceBytes = source;
    config.mSourceSize = sourceSize;
    if (!buffer->AllocateGPU(config).Succeeded())
        return nullptr;
    return buffer;
}

std::shared_ptr<KTAVVideoBuffer> KTAVVideoBuffer::ShareStorage(const std::shared_ptr<KTAVVideoBuffer>& source)
{
    if (!source)
        return nullptr;
    const KTAVVideoFormatPtr format = source->GetVideoFormat();
    if (!format || !source->mStorage)
        return nullptr;
    auto shared = std::make_shared<KTAVMadeVideoBuffer>(source->mName, *format);
    shared->mStorage = source->mStorage;
    shared->SetTimestamp(source->GetTimestamp());
    shared->SetDuration(source->GetDuration());
    shared->SetKeyFrame(source->IsKeyFrame());
    shared->SetRepeated(source->IsRepeated());
    return shared;
}

// The copies reach the GPU and make the new buffer before they lock this
// one, so no frame lock is ever held while the GPU manager's guard or a pool
// is taken: the GPU manager opens GPUs under its guard, and a draw holds a
// GPU's lock while it read-locks its frame.
KTAVResult KTAVVideoBuffer::CopyToRAM(int64_t handle, KTAVMediaBufferPtr* output)
{
    KTAVVideoFormatPtr format;
    KTAVResult result = GetFormatForCopy(*this, output, &format);
    if (!result.Succeeded())
        return result;
    const KTAVMediaBufferPtr self = shared_from_this();
    std::shared_ptr<KTAVVideoBuffer> copy;

    if (IsGPUBuffer()) {
        uint64_t gpuID = 0;
        std::shared_ptr<KTAVGPUInterface> gpu;
        result = GetStorageGPU(*this, &gpuID, &gpu);
        if (!result.Succeeded())
            return result;
        const int64_t byteSize = std::static_pointer_cast<KTAVBufferGPU>(mStorage)->GetByteSize();
        if (byteSize < 0)
            return KTAVResult::ErrInvalidParameter;
        copy = GetVideoBuffer_RAM(mName, *format, static_cast<uint32_t>(byteSize), false);
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        result = CopyLocked<KTAVBufferGPU, KTAVBufferRAM>(self, copy, [&](KTAVBufferGPU& from, KTAVBufferRAM& to) {
            int64_t size = byteSize;
            const KTAVResult copied = gpu->CopyToRAM(handle, from.mGPUBuffer, to.GetData(), &size);
            if (copied.Succeeded())
                to.SetSize(size);
            return copied;
        });
    } else {
        const auto ramStorage = std::dynamic_pointer_cast<KTAVBufferRAM>(mStorage);
        if (!ramStorage)
            return KTAVResult::ErrNotInitialized;
        // Never more than the block holds, whatever used size was set.
        const int64_t used = std::min(ramStorage->GetSize(), ramStorage->GetCapacity());
        if (used < 0 || used > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
            return KTAVResult::ErrInvalidParameter;
        copy = GetVideoBuffer_RAM(mName, *format, static_cast<uint32_t>(used), false);
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        result = CopyLocked<KTAVBufferRAM, KTAVBufferRAM>(self, copy, [](KTAVBufferRAM& from, KTAVBufferRAM& to) {
            const int64_t now = std::min(std::min(from.GetSize(), from.GetCapacity()), to.GetCapacity());
            if (now > 0)
                std::memcpy(to.GetData(), from.GetData(), static_cast<size_t>(now));
            to.SetSize(std::max<int64_t>(now, 0));
            return KTAVResult(KTAVResult::Ok);
        });
    }
    if (!result.Succeeded())
        return result;
    HandOutCopy(*this, std::move(copy), output);
    return result;
}

KTAVResult KTAVVideoBuffer::CopyToGPU(int64_t handle, uint64_t targetGPUID,
                                      KTAVBufferGPUConfig::GPUBufferType bufferType, KTAVMediaBufferPtr* output)
{
    KTAVVideoFormatPtr format;
    KTAVResult result = GetFormatForCopy(*this, output, &format);
    if (!result.Succeeded())
        return result;
    const KTAVMediaBufferPtr self = shared_from_this();
    std::shared_ptr<KTAVVideoBuffer> copy;

    if (IsGPUBuffer()) {
        uint64_t gpuID = 0;
        std::shared_ptr<KTAVGPUInterface> gpu;
        result = GetStorageGPU(*this, &gpuID, &gpu);
        if (!result.Succeeded())
            return result;
        copy = GetVideoBuffer_GPU(mName, *format, targetGPUID, bufferType, nullptr, 0);
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        if (targetGPUID != gpuID)
            KTAVAssertionFailed();
        result = CopyLocked<KTAVBufferGPU, KTAVBufferGPU>(self, copy, [&](KTAVBufferGPU& from, KTAVBufferGPU& to) {
            return gpu->CopyGPUToGPU(from.mGPUBuffer, to.mGPUBuffer);
        });
    } else {
        const auto ramStorage = std::dynamic_pointer_cast<KTAVBufferRAM>(mStorage);
        if (!ramStorage)
            return KTAVResult::ErrNotInitialized;
        std::shared_ptr<KTAVGPUInterface> gpu;
        result = KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(targetGPUID), &gpu);
        if (!result.Succeeded())
            return result;
        // The upload reads the picture's layout from the block: a block
        // shorter than the layout is refused rather than read past its end.
        if (UploadBytes(*format) > ramStorage->GetCapacity())
            return KTAVResult::ErrInvalidParameter;
        copy = GetVideoBuffer_GPU(mName, *format, targetGPUID, bufferType, nullptr, 0);
        if (!copy)
            return KTAVResult::ErrInsufficientMemory;
        result = CopyLocked<KTAVBufferRAM, KTAVBufferGPU>(self, copy, [&](KTAVBufferRAM& from, KTAVBufferGPU& to) {
            return gpu->CopyFromRAM(handle, from.GetData(), *format, to.mGPUBuffer);
        });
        // Nothing uploaded (a size or FourCC the GPU cannot hold) is no copy:
        // handed out, an empty picture would pass for a successful one.
        if (result.IsCode(KTAVResult::OkNoDataChanged))
            return KTAVResult::ErrInvalidFormat;
    }
    if (!result.Succeeded())
        return result;
    HandOutCopy(*this, std::move(copy), output);
    return result;
}

KTAVResult KTAVVideoBuffer::CopyToGPUConverted(int64_t handle, KTAVMediaBufferPtr* output, const void* parameters)
{
    if (!output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!IsGPUBuffer()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNotImplemented;
    }
    const KTAVVideoFormatPtr format = GetVideoFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const KTAVMediaBufferPtr self = shared_from_this();
    uint64_t gpuID = 0;
    std::shared_ptr<KTAVGPUInterface> gpu;
    KTAVResult result = GetStorageGPU(*this, &gpuID, &gpu);
    if (!result.Succeeded())
        return result;
    std::shared_ptr<KTAVVideoBuffer> copy =
        GetVideoBuffer_GPU(mName, *format, gpuID, KTAVBufferGPUConfig::GPUBufferTypeDefault, nullptr, 0);
    if (!copy)
        return KTAVResult::ErrInsufficientMemory;
    result = CopyLocked<KTAVBufferGPU, KTAVBufferGPU>(self, copy, [&](KTAVBufferGPU& from, KTAVBufferGPU& to) {
        return gpu->ConvertGPUToGPU(handle, from.mGPUBuffer, to.mGPUBuffer, parameters);
    });
    if (!result.Succeeded())
        return result;
    HandOutCopy(*this, std::move(copy), output);
    return result;
}
