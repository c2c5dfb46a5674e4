/*
 * Turns the picture into a PNG file in stages: download from the GPU if needed, scale and convert
 * into a temporary RGB3 buffer, then write that buffer out under a read lock. SaveAsPNG does all
 * of this on the calling thread and returns early when a stage before the writing fails.
 * SaveAsPNGAsync runs the same method on a detached thread.
 */
#include "engine/buffers/KTAVVideoBuffer.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUInterface.h"
#include "engine/buffers/KTAVGPUManager.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVPNGWriter.h"
#include "engine/buffers/KTAVVideoScalerStrategy.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"

#include <system_error>
#include <thread>

KTAVResult KTAVVideoBuffer::SaveAsPNG(const std::string& path, const KTAVVideoFormatPtr& sizeFormat)
{
    KTAVResult result(KTAVResult::Ok);
    std::string target = path;
    // Any extension is kept as given, so "a.jpg" stays the name although the content is PNG.
    if (NoxFile_GetExtension(target).empty())
        target += ".png";
    // A buffer that is not a picture has nothing to write.
    const KTAVVideoFormatPtr format = GetVideoFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    // A GPU picture is downloaded first. Its read lock is taken by the copy
    // itself (never twice on this thread, which a waiting writer would turn
    // into a deadlock).
    KTAVMediaBufferPtr source = shared_from_this();
    if (IsGPUBuffer()) {
        uint64_t gpuID = 0;
        const bool haveStorage = GetGPUStorageID(&gpuID).Succeeded();
        std::shared_ptr<KTAVGPUInterface> gpu;
        int64_t handle = -1;
        // The copy handle is released whether or not the download worked. If any step fails,
        // source remains the GPU buffer and the scaler gets that instead.
        if (haveStorage && KTAVGPUManager::GetInstance()->GetGPU(static_cast<int64_t>(gpuID), &gpu).Succeeded()
            && gpu->AllocateCopyResources(&handle).Succeeded()) {
            KTAVMediaBufferPtr copy;
            const bool copied = CopyToRAM(handle, &copy).Succeeded();
            gpu->ReleaseCopyResources(handle);
            if (copied)
                source = copy;
        }
    }

    // A copy, so the buffer's own format is left alone while size and FourCC change.
    KTAVVideoFormat rgbFormat(*format);
    if (sizeFormat) {
        rgbFormat.mWidth = sizeFormat->mWidth;
        rgbFormat.mHeight = sizeFormat->mHeight;
    }
    if (rgbFormat.mWidth <= 0 || rgbFormat.mHeight <= 0)
        return KTAVResult::ErrInvalidParameter;
    // Must come after the new width is set, because the stride is derived from it: width 1280
    // gives 3840 bytes per row. With the old width, both the buffer size check and the row step
    // for the writer would be wrong.
    rgbFormat.SetFourCC(KTAVMakeFourCC("RGB3"));
    std::shared_ptr<KTAVVideoBuffer> rgb = GetVideoBuffer_RAM("KTAVVideoBuffer::SaveAsPNG", rgbFormat, 0, true);
    if (!rgb)
        return KTAVResult::ErrInsufficientMemory;

    std::shared_ptr<KTAVVideoScalerStrategy> scaler = KTAVVideoScalerStrategy::Create(0);
    if (!scaler)
        return KTAVResult::ErrNotImplemented;
    // Runs even when the sizes match, since it also converts the picture to RGB3.
    result = scaler->Scale(source, rgb, 2);
    if (!result.Succeeded())
        return result;

    std::shared_ptr<KTAVBufferRAM> pixels;
    KTAVMediaBufferReadLock lock(rgb, &pixels);
    if (lock.IsLocked()) {
        // The writer gets only a pointer and a stride, so the block is checked first: 1280x720
        // needs 3840 x 720 = 2764800 bytes.
        const int64_t needed = static_cast<int64_t>(rgbFormat.mStride) * rgbFormat.mHeight;
        if (needed > pixels->GetCapacity()
            || !KTAVPNGWriter::WriteRGB(target, pixels->GetData(), rgbFormat.mWidth, rgbFormat.mHeight,
                                        rgbFormat.mStride))
            result = KTAVResult::ErrInvalidPath;
    }
    return result;
}

KTAVResult KTAVVideoBuffer::SaveAsPNGAsync(const std::string& path, const KTAVVideoFormatPtr& sizeFormat)
{
    // The thread holds the buffer (and its own copy of the size) until it is done.
    auto self = std::static_pointer_cast<KTAVVideoBuffer>(shared_from_this());
    KTAVVideoFormatPtr size = sizeFormat ? std::make_shared<KTAVVideoFormat>(*sizeFormat) : nullptr;
    try {
        // The result of SaveAsPNG is dropped, so the caller learns only whether the thread
        // started. The picture is read when the thread gets to it, so changes made after this call
        // can still reach the file.
        std::thread([self, path, size] { self->SaveAsPNG(path, size); }).detach();
    } catch (const std::system_error&) {
        return KTAVResult::ErrInsufficientMemory;
    }
    return KTAVResult::OkNoDataChanged;
}
