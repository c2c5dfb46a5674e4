#include "platform/videotoolbox/VTDecompressionSessionObject.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/videotoolbox/VTTestingState.h"

namespace {

bool AttachmentFlag(CFDictionaryRef attachments, CFStringRef key)
{
    CFTypeRef value = attachments != nullptr ? CFDictionaryGetValue(attachments, key) : nullptr;
    return value != nullptr && CFGetTypeID(value) == CFBooleanGetTypeID() &&
           CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

int64_t Microseconds(CMTime time)
{
    return CMTimeIsValid(time) ? CMTimeConvertScale(time, 1000000).value : -1;
}

VTTestingDecodedSample DescribeSample(CMSampleBufferRef sample, VTDecodeFrameFlags flags)
{
    VTTestingDecodedSample record;
    CMBlockBufferRef data = CMSampleBufferGetDataBuffer(sample);
    record.bytes.resize(CMBlockBufferGetDataLength(data));
    if (!record.bytes.empty())
        CMBlockBufferCopyDataBytes(data, 0, record.bytes.size(), record.bytes.data());
    record.decodeFlags = flags;
    CFArrayRef array = CMSampleBufferGetSampleAttachmentsArray(sample, false);
    const auto* attachments =
        array != nullptr ? static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, 0)) : nullptr;
    record.notSync = AttachmentFlag(attachments, kCMSampleAttachmentKey_NotSync);
    record.dependsOnOthers = AttachmentFlag(attachments, kCMSampleAttachmentKey_DependsOnOthers);
    record.isDependedOnByOthers = AttachmentFlag(attachments, kCMSampleAttachmentKey_IsDependedOnByOthers);
    record.displayImmediately = AttachmentFlag(attachments, kCMSampleAttachmentKey_DisplayImmediately);
    record.decodeTimeUs = Microseconds(CMSampleBufferGetDecodeTimeStamp(sample));
    record.durationUs = Microseconds(CMSampleBufferGetDuration(sample));
    return record;
}

} // namespace

VTDecompressionSessionObject::VTDecompressionSessionObject(std::unique_ptr<VTDecoderBackend> backend,
                                                           uint64_t testingId)
    : VTSessionObject({}), mTestingId(testingId), mBackend(std::move(backend)),
      mWorker(std::make_unique<VTSessionWorker>())
{
}

VTDecompressionSessionObject::~VTDecompressionSessionObject()
{
    Invalidate();
}

OSStatus VTDecompressionSessionObject::Decode(CMSampleBufferRef sample, VTDecodeFrameFlags flags,
                                              VTDecompressionOutputHandler handler)
{
    if (sample == nullptr || !handler)
        return kVTParameterErr;
    if (IsInvalidated())
        return kVTInvalidSessionErr;
    VTTestingState::Get().RecordDecompressionSample(mTestingId, DescribeSample(sample, flags));
    mPending.Push(Pending{std::move(handler), CMSampleBufferGetDuration(sample)});
    CFRetain(sample);
    const bool posted = mWorker->Post([this, sample] {
        std::vector<VTDecodedPicture> pictures;
        {
            std::lock_guard<std::mutex> lock(mBackendMutex);
            if (mBackend)
                pictures = mBackend->Decode(sample);
        }
        CFRelease(sample);
        Deliver(pictures);
    });
    if (!posted) {
        CFRelease(sample);
        mPending.PopLast();
        return kVTInvalidSessionErr;
    }
    return 0;
}

void VTDecompressionSessionObject::Deliver(std::vector<VTDecodedPicture>& pictures)
{
    for (VTDecodedPicture& picture : pictures) {
        Pending pending;
        if (mPending.TakeFront(pending)) {
            const VTDecodeInfoFlags flags = picture.image != nullptr ? kVTDecodeInfo_Asynchronous
                                                                     : kVTDecodeInfo_FrameDropped;
            pending.handler(picture.status, flags, picture.image, picture.presentationTime, pending.duration);
        }
        if (picture.image != nullptr)
            CVPixelBufferRelease(picture.image);
    }
}

void VTDecompressionSessionObject::DropRemaining()
{
    mPending.DropAll([](Pending& pending) {
        pending.handler(0, kVTDecodeInfo_FrameDropped, nullptr, kCMTimeInvalid, kCMTimeInvalid);
    });
}

OSStatus VTDecompressionSessionObject::FinishDelayedFrames()
{
    if (IsInvalidated())
        return kVTInvalidSessionErr;
    mWorker->Post([this] {
        std::vector<VTDecodedPicture> pictures;
        {
            std::lock_guard<std::mutex> lock(mBackendMutex);
            if (mBackend)
                pictures = mBackend->Flush();
        }
        Deliver(pictures);
        DropRemaining();
    });
    mWorker->WaitIdle();
    return 0;
}

OSStatus VTDecompressionSessionObject::WaitForAsynchronousFrames()
{
    if (IsInvalidated())
        return kVTInvalidSessionErr;
    mWorker->WaitIdle();
    return 0;
}

void VTDecompressionSessionObject::Invalidate()
{
    if (IsInvalidated())
        return;
    FinishDelayedFrames();
    MarkInvalidated();
    mWorker->Stop();
    std::unique_ptr<VTDecoderBackend> backend;
    {
        std::lock_guard<std::mutex> lock(mBackendMutex);
        backend = std::move(mBackend);
    }
}
