// The NDI sink's video path: rate halving, scaling of tall pictures, GPU
// download, YUY2 to UYVY, and the NDI video frame.

#include "engine/sinks/KTAVSinkNDI.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/processing/KTAVVideoMixer.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "platform/posix/PosixThreadExtras.h"

namespace {

// Bytes of the picture the NDI frame describes: luma rows, plus the
// half-height chroma plane of NV12.
int64_t FrameBytes(const KTAVVideoFormat& format)
{
    // A 1920x1080 NV12 picture with a stride of 1920 counts 1620 rows and so 3110400 bytes; BGRA
    // and UYVY have one plane and count their height alone. The product is formed in 64 bits, so a
    // large stride cannot overflow it.
    const int64_t rows = format.mFourCC == KTAVMakeFourCC("NV12") ? int64_t{format.mHeight} * 3 / 2 : format.mHeight;
    return int64_t{format.mStride} * rows;
}

bool IsSendableFourCC(KTAVFourCC fourCC)
{
    // The code is passed to the NDI frame unchanged, so only these three may get that far. YUY2 is
    // not among them: it leaves only as UYVY, and an unconverted picture ends in ErrInvalidFormat.
    return fourCC == KTAVMakeFourCC("NV12") || fourCC == KTAVMakeFourCC("BGRA") || fourCC == KTAVMakeFourCC("UYVY");
}

} // namespace

// Chooses the way of one picture: GPU pictures go to the converter, tall RAM pictures to the
// scaler, the rest straight to SendVideoFrame. The first two come back through ReceiveMediaBuffer,
// so the result returned here for them only says whether the unit took the picture.
KTAVResult KTAVSinkNDI::ProcessVideo(const KTAVMediaBufferPtr& buffer)
{
    // The thread that sends keeps its deadlines beside other work.
    static thread_local const bool kRealTime = PosixRequestRealTimeScheduling(kPosixStreamThreadPriority);
    (void)kRealTime;
    auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    if (!frame || !frame->GetVideoFormat())
        return KTAVResult::ErrNoData;

    // The toggle starts at false, so the first picture of a fast stream is dropped, the second
    // sent, the third dropped. The outgoing rate is half of the incoming one, whatever the limit
    // is.
    if (KTAVIsFrameRateMuchHigher(frame->GetVideoFormat()->mFrameRate.GetRate(), mMaxFrameRate.load())) {
        const bool send = mHalfRateToggle;
        mHalfRateToggle = !mHalfRateToggle;
        if (!send)
            return KTAVResult::OkNoDataChanged;
        // Other sinks hold the same buffer: the halved rate goes on a copy
        // over the same picture.
        std::shared_ptr<KTAVVideoBuffer> halved = KTAVVideoBuffer::ShareStorage(frame);
        if (!halved)
            return KTAVResult::ErrNullPointer;
        // Duration and rate change together: a picture of 120 fps lasting 8333 microseconds
        // becomes one of 60 fps lasting 16666, which fills the gap of its dropped neighbour.
        halved->SetDuration(frame->GetDuration() * 2.0);
        KTAVVideoFormatPtr format = halved->GetVideoFormat();
        format->mFrameRate = format->mFrameRate.GetRate() / 2.0;
        frame = halved;
    }

    // Loaded once, so the width and height used below belong to the same setting even if
    // SetMaxResolution runs meanwhile.
    const KTCSizeInteger maxResolution = mMaxResolution.load();
    const int32_t maxHeight = maxResolution.height;
    const KTAVVideoFormatPtr format = frame->GetVideoFormat();
    if (frame->IsGPUBuffer()) {
        if (mUseGPUScaling.load() && format->mHeight > maxHeight) {
            CNoxThreadMutexLocker locker(mMixerLock);
            if (auto* mixer = dynamic_cast<KTAVVideoMixer*>(mVideoMixer.get())) {
                KTAVVideoFormat target = *format;
                target.mWidth = maxResolution.width;
                target.mHeight = maxHeight;
                target.SetFourCC(target.mFourCC);
                // A copy of the pointer, so whatever the mixer does to it, frame stays the
                // full-size picture. Its height is dealt with in ReceiveMediaBuffer, once the
                // converter has brought it to RAM.
                std::shared_ptr<KTAVVideoBuffer> request = frame;
                // The mixer offers no GPU scaling; its answer changes nothing.
                mixer->ScaleVideoBuffer(&request, KTCRect{{0.0, 0.0}, {1.0, 1.0}}, target);
            }
        }
        // Held across WriteBuffer, so the converter cannot be swapped under this lock during the
        // write. The mixer's lock has already been given back here.
        CNoxThreadMutexLocker locker(mConverterLock);
        if (!mVideoBufferConverter) {
            KTAVAssertionFailed();
            return KTAVResult::ErrInvalidState;
        }
        uint64_t gpuID = 0;
        // Set before the picture is written, since each picture may live on another GPU. If the ID
        // cannot be read, the converter keeps the setting it had.
        if (frame->GetGPUStorageID(&gpuID).Succeeded())
            mVideoBufferConverter->SetIntProperty(kKTAVPropGPUID, static_cast<int64_t>(gpuID));
        return mVideoBufferConverter->WriteBuffer(frame);
    }

    // Only the height decides: with a limit of 1920x1080, a 2560x1080 picture is sent as it is and
    // a 1280x1200 one is scaled.
    if (format->mHeight > maxHeight) {
        CNoxThreadMutexLocker locker(mScalerLock);
        if (!mVideoScaler)
            return KTAVResult::ErrInvalidState;
        return mVideoScaler->WriteBuffer(frame);
    }
    return SendVideoFrame(frame, false);
}

// The second half of the path begun in ProcessVideo. The converter's pictures may still need the
// scaler; the scaler's go out without another height check, so no picture can circle between the
// two.
KTAVResult KTAVSinkNDI::ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (sender && sender.get() == mConverterIdentity.load()) {
        auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
        if (!frame) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        const KTAVVideoFormatPtr format = frame->GetVideoFormat();
        // Without a format there is no height to compare, so such a picture skips the scaler and
        // is left to the checks in SendVideoFrame.
        if (!format || format->mHeight <= mMaxResolution.load().height)
            return SendVideoFrame(frame, false);
        CNoxThreadMutexLocker locker(mScalerLock);
        if (!mVideoScaler) {
            KTAVAssertionFailed();
            return KTAVResult::ErrNullPointer;
        }
        return mVideoScaler->WriteBuffer(frame);
    }
    if (sender && sender.get() == mScalerIdentity.load())
        return SendVideoFrame(buffer, false);
    return KTAVResult::ErrUnknown;
}

// The result is the sink's one reusable buffer, not a new picture: the next call overwrites it.
// The caller must therefore keep mLibLock until the converted picture has been sent.
std::shared_ptr<KTAVVideoBuffer> KTAVSinkNDI::ConvertToUYVY(const std::shared_ptr<KTAVVideoBuffer>& frame)
{
    KTAVVideoFormat target = *frame->GetVideoFormat();
    target.SetFourCC(KTAVMakeFourCC("UYVY"));
    if (mUYVYBuffer) {
        const KTAVVideoFormatPtr kept = mUYVYBuffer->GetVideoFormat();
        // The buffer is reused only while the whole target format stays equal; a change of size,
        // for example, drops it and a new one is made below.
        if (!kept || !kept->IsEqual(std::make_shared<KTAVVideoFormat>(target)))
            mUYVYBuffer.reset();
    }
    std::shared_ptr<KTAVBufferRAM> source;
    KTAVResult sourceLocked = KTAVResult::ErrUnknown;
    KTAVMediaBufferReadLock sourceLock(frame, &source, &sourceLocked);
    if (!sourceLocked.Succeeded() || !source)
        return nullptr;
    if (!mUYVYBuffer)
        mUYVYBuffer = KTAVVideoBuffer::GetVideoBuffer_RAM(GetFriendlyName(), target,
                                                          static_cast<uint32_t>(source->GetSize()), true);
    if (!mUYVYBuffer)
        return nullptr;
    std::shared_ptr<KTAVBufferRAM> destination;
    KTAVResult locked = KTAVResult::ErrUnknown;
    {
        KTAVMediaBufferWriteLock writeLock(mUYVYBuffer, &destination, &locked);
        if (!locked.Succeeded() || !destination)
            return nullptr;
        // Y0 U Y1 V becomes U Y0 V Y1: every pixel keeps its own luma. The
        // bytes of each pair swap places, at the best level the CPU offers.
        const int64_t bytes = std::min(source->GetSize(), destination->GetCapacity()) & ~int64_t{3};
        static const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
        // The picture is swapped as one long row, padding included. A 1920x1080 picture with a
        // stride of 3840 has 4147200 bytes, thus 2073600 pairs; the mask above has cut the count
        // to whole groups of four bytes, two pixels each.
        rows.Run(kPlaneSwapPairs, destination->GetData(), source->GetData(), static_cast<int32_t>(bytes / 2), false);
        // The size tells what was really written. Should the destination hold less than the
        // picture needs, the size check in SendVideoFrame refuses it.
        destination->SetSize(bytes);
    }
    // The converted picture carries the frame's own time.
    mUYVYBuffer->SetTimestamp(frame->GetTimestamp());
    mUYVYBuffer->SetDuration(frame->GetDuration());
    return mUYVYBuffer;
}

KTAVResult KTAVSinkNDI::SendVideoFrame(const KTAVMediaBufferPtr& buffer, bool placeholder)
{
    if (!placeholder && buffer) {
        // Stored before the sound is checked, because SendAudioFrame waits for this value just as
        // this method waits for the sound's. If either returned without storing first, both would
        // wait forever. A placeholder neither waits nor opens the gate.
        mLastVideoTimestamp.store(buffer->GetTimestamp().GetMicroseconds());
        if (mLastAudioTimestamp.load() < 0)
            return KTAVResult::OkNoDataChanged;
    }
    // Kept to the end of the method, as it covers both the shared UYVY buffer and the send itself.
    CNoxThreadMutexLocker locker(mLibLock);
    if (mLibInstance == nullptr || mLibMethods == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    auto frame = std::dynamic_pointer_cast<KTAVVideoBuffer>(buffer);
    if (!frame || !frame->GetVideoFormat()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }

    std::shared_ptr<KTAVVideoBuffer> toSend = frame;
    if (mConversionToUYVY.load() && frame->GetVideoFormat()->mFourCC == KTAVMakeFourCC("YUY2")) {
        if (auto converted = ConvertToUYVY(frame))
            toSend = converted;
    }

    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::ErrUnknown;
    // Must outlive the send call: p_data points straight into this memory, and the synchronous NDI
    // send reads it until it returns.
    KTAVMediaBufferReadLock readLock(toSend, &ram, &result);
    if (!result.Succeeded() || !ram)
        return result.Succeeded() ? KTAVResult(KTAVResult::ErrNullPointer) : result;
    const KTAVVideoFormatPtr format = toSend->GetVideoFormat();
    if (!format) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!IsSendableFourCC(format->mFourCC)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrInvalidFormat;
    }
    // The runtime reads stride x rows bytes: a shorter picture stays here.
    if (ram->GetSize() < FrameBytes(*format) || format->mWidth <= 0 || format->mHeight <= 0)
        return KTAVResult::ErrInvalidFormat;

    NDIlib_video_frame_v2_t ndiFrame{};
    ndiFrame.xres = format->mWidth;
    ndiFrame.yres = format->mHeight;
    ndiFrame.FourCC = format->mFourCC;
    KTAVVideoFrameRateFpsExact::ToRational(format->mFrameRate.GetRate(), &ndiFrame.frame_rate_N,
                                           &ndiFrame.frame_rate_D);
    // NDI takes 0 to mean square pixels, so a format without an aspect still gets a valid value;
    // 16 over 9 gives about 1.778.
    ndiFrame.picture_aspect_ratio =
        format->mAspectDenominator != 0
            ? static_cast<float>(format->mAspectNumerator) / static_cast<float>(format->mAspectDenominator)
            : 0.0f;
    ndiFrame.frame_format_type = NDIlib_frame_format_type_progressive;
    // NDI counts in units of 100 nanoseconds: one second is 1000000 microseconds and becomes
    // 10000000. The sound uses the same scale, which keeps both on one clock.
    ndiFrame.timecode = toSend->GetTimestamp().GetMicroseconds() * 10;
    ndiFrame.p_data = ram->GetData();
    ndiFrame.line_stride_in_bytes = format->mStride;
    ndiFrame.p_metadata = nullptr;
    ndiFrame.timestamp = ndiFrame.timecode;
    mLibMethods->NDIlib_send_send_video_v2(mLibInstance, &ndiFrame);
    if (!placeholder)
        mRealFrameSent.store(true);
    return result;
}
