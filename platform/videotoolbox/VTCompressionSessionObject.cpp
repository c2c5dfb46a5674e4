/*
 * Runs an encoder on a worker thread and pairs what comes out with the handlers of the submitted
 * frames. Encode reads the properties and queues a handler on the caller's thread, then posts a
 * task that encodes and delivers. Deliver takes one waiting handler per sample, oldest first, and
 * MakeSample wraps the encoded bytes for it. CompleteFrames flushes the encoder through the same
 * worker, and Invalidate does that a last time before taking everything down. One mutex guards the
 * pool and the frame counter, another the encoder.
 */
#include "platform/videotoolbox/VTCompressionSessionObject.h"

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/coremedia/CMFormatDescriptionObject.h"
#include "platform/videotoolbox/VTTestingState.h"

#include <cstdlib>
#include <cstring>

// Takes over the caller's reference to the pool, which Invalidate releases. Whether pixels are
// recorded is settled here, so a later change of the testing backend does not affect this session.
VTCompressionSessionObject::VTCompressionSessionObject(int32_t width, int32_t height, CMVideoCodecType codec,
                                                       CVPixelBufferPoolRef pool,
                                                       std::unique_ptr<VTEncoderBackend> backend,
                                                       std::set<std::string> refusedKeys, std::set<int> refusedFrames,
                                                       uint64_t testingId)
    : VTSessionObject(std::move(refusedKeys)), mWidth(width), mHeight(height), mCodec(codec),
      mRefusedFrames(std::move(refusedFrames)), mTestingId(testingId),
      mRecordPixels(VTTestingState::Get().GetBackend() == VTTestingBackend::Scripted), mPool(pool), mBackend(std::move(backend)),
      mWorker(std::make_unique<VTSessionWorker>())
{
}

VTCompressionSessionObject::~VTCompressionSessionObject()
{
    // Posted tasks hold a bare this, and MakeSample uses mDescription on the worker, so the worker
    // has to end before the description is released.
    Invalidate();
    if (mDescription != nullptr)
        CFRelease(mDescription);
}

OSStatus VTCompressionSessionObject::SetProperty(CFStringRef key, CFTypeRef value)
{
    const OSStatus status = VTSessionObject::SetProperty(key, value);
    // Only values the base class accepted are recorded; a refused key leaves no trace in the
    // record.
    if (status == 0)
        VTTestingState::Get().RecordCompressionProperty(mTestingId, key, value);
    return status;
}

CVPixelBufferPoolRef VTCompressionSessionObject::GetPool() const
{
    // Invalidate clears the pool under the same lock. The reference returned is borrowed, so it
    // lasts no longer than the session's own.
    std::lock_guard<std::mutex> lock(mMutex);
    return mPool;
}

// Takes a snapshot of the properties as plain values, so the encoding task needs no property
// lookups. Missing entries get the defaults passed here.
VTEncoderSettings VTCompressionSessionObject::ReadSettings() const
{
    VTEncoderSettings settings;
    settings.width = mWidth;
    settings.height = mHeight;
    settings.codecType = mCodec;
    CFTypeRef profile = CopyProperty(kVTCompressionPropertyKey_ProfileLevel);
    if (profile != nullptr) {
        if (CFGetTypeID(profile) == CFStringGetTypeID())
            settings.profileLevel = VTTestingState::Text(static_cast<CFStringRef>(profile));
        // CopyProperty hands over a reference, so it is released even when the value has the wrong
        // type.
        CFRelease(profile);
    }
    settings.maxKeyFrameInterval = GetInteger(kVTCompressionPropertyKey_MaxKeyFrameInterval, 0);
    settings.maxKeyFrameIntervalDuration = GetDouble(kVTCompressionPropertyKey_MaxKeyFrameIntervalDuration, 0.0);
    settings.allowFrameReordering = GetBool(kVTCompressionPropertyKey_AllowFrameReordering, true);
    settings.averageBitRate = GetInteger(kVTCompressionPropertyKey_AverageBitRate, 0);
    CFTypeRef limits = CopyProperty(kVTCompressionPropertyKey_DataRateLimits);
    if (limits != nullptr) {
        // The array holds bytes, then seconds: 250000 and 1.0 mean at most 250000 bytes in any one
        // second. With fewer than two entries the settings keep their defaults.
        if (CFGetTypeID(limits) == CFArrayGetTypeID() && CFArrayGetCount(static_cast<CFArrayRef>(limits)) >= 2) {
            const auto* array = static_cast<CFArrayRef>(limits);
            CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, 0)), kCFNumberSInt64Type,
                             &settings.dataRateLimitBytes);
            CFNumberGetValue(static_cast<CFNumberRef>(CFArrayGetValueAtIndex(array, 1)), kCFNumberDoubleType,
                             &settings.dataRateLimitSeconds);
        }
        CFRelease(limits);
    }
    settings.realTime = GetBool(kVTCompressionPropertyKey_RealTime, false);
    settings.expectedFrameRate = GetDouble(kVTCompressionPropertyKey_ExpectedFrameRate, 0.0);
    return settings;
}

OSStatus VTCompressionSessionObject::Encode(CVPixelBufferRef pixels, CMTime presentationTime, CMTime duration,
                                            VTCompressionOutputHandler handler)
{
    if (pixels == nullptr || !handler || !CMTimeIsValid(presentationTime))
        return kVTParameterErr;
    if (IsInvalidated())
        return kVTInvalidSessionErr;
    // Read on the caller's thread, so a property changed after this call affects later frames and
    // not this one.
    const VTEncoderSettings settings = ReadSettings();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Refused frames are counted too: with {1} refused, the second call fails and the third is
        // frame 2. A refused frame's handler is neither queued nor run.
        const int frame = mSubmitted++;
        if (mRefusedFrames.count(frame) > 0)
            return kVTVideoEncoderMalfunctionErr;
    }
    // Queued before the task is posted, since the worker could otherwise deliver the sample before
    // its handler is there to be found.
    mPending.Push(Pending{std::move(handler), presentationTime, duration});
    VTTestingState::Get().RecordCompressionFrame(mTestingId);
    if (mRecordPixels)
        VTTestingState::Get().RecordCompressionPixels(mTestingId, pixels);
    // Keeps the pixels alive until the task has encoded them, whatever the caller does with its
    // own reference.
    CVPixelBufferRetain(pixels);
    const bool posted = mWorker->Post([this, pixels, presentationTime, settings] {
        std::vector<VTEncodedSample> samples;
        {
            std::lock_guard<std::mutex> lock(mBackendMutex);
            if (mBackend)
                samples = mBackend->Encode(pixels, presentationTime, settings);
        }
        CVPixelBufferRelease(pixels);
        // Runs after the encoder's lock is released, so handlers are not called with it held.
        Deliver(samples);
    });
    // The task will not run, so the retain and the queued handler are undone here; the caller
    // learns of it from the status alone.
    if (!posted) {
        CVPixelBufferRelease(pixels);
        mPending.PopLast();
        return kVTInvalidSessionErr;
    }
    return 0;
}

CMSampleBufferRef VTCompressionSessionObject::MakeSample(const VTEncodedSample& sample, const Pending& pending)
{
    // Samples without parameter sets, or with unchanged ones, share the current description.
    // Different sets replace it, and samples made from then on refer to the new one.
    if (!sample.parameterSets.empty() &&
        (mDescription == nullptr || mDescription->GetParameterSets() != sample.parameterSets)) {
        if (mDescription != nullptr)
            CFRelease(mDescription);
        mDescription = new CMFormatDescriptionObject(mCodec, CMVideoDimensions{mWidth, mHeight}, sample.parameterSets, 4);
    } else if (mDescription == nullptr) {
        mDescription = new CMFormatDescriptionObject(mCodec, CMVideoDimensions{mWidth, mHeight}, {}, 4);
    }

    size_t total = 0;
    // Each unit takes 4 bytes of length plus its own size: units of 5 and 300 bytes need 9 + 304 =
    // 313.
    for (const auto& unit : sample.nalUnits)
        total += 4 + unit.size();
    CMBlockBufferRef data = nullptr;
    if (CMBlockBufferCreateWithMemoryBlock(kCFAllocatorDefault, nullptr, total, kCFAllocatorDefault, nullptr, 0, total,
                                           0, &data) != 0)
        return nullptr;
    char* bytes = nullptr;
    if (total > 0 && CMBlockBufferGetDataPointer(data, 0, nullptr, nullptr, &bytes) == 0) {
        for (const auto& unit : sample.nalUnits) {
            const auto length = static_cast<uint32_t>(unit.size());
            // The length is written high byte first, so 300 becomes 00 00 01 2C.
            const uint8_t prefix[4] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                                       static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
            std::memcpy(bytes, prefix, 4);
            if (!unit.empty())
                std::memcpy(bytes + 4, unit.data(), unit.size());
            bytes += 4 + unit.size();
        }
    }
    // The sample's own time comes first because with frame reordering the oldest waiting handler
    // may belong to another frame. The duration is still the waiting entry's, and the decode time
    // is left invalid.
    const CMSampleTimingInfo timing{pending.duration,
                                    CMTimeIsValid(sample.presentationTime) ? sample.presentationTime
                                                                           : pending.presentationTime,
                                    kCMTimeInvalid};
    CMSampleBufferRef buffer = nullptr;
    CMSampleBufferCreate(kCFAllocatorDefault, data, true, nullptr, nullptr, mDescription, 1, 1, &timing, 0, nullptr,
                         &buffer);
    CFRelease(data);
    if (buffer == nullptr)
        return nullptr;
    auto* attachments = static_cast<CFMutableDictionaryRef>(
        const_cast<void*>(CFArrayGetValueAtIndex(CMSampleBufferGetSampleAttachmentsArray(buffer, true), 0)));
    if (!sample.keyFrame) {
        CFDictionarySetValue(attachments, kCMSampleAttachmentKey_NotSync, kCFBooleanTrue);
        CFDictionarySetValue(attachments, kCMSampleAttachmentKey_DependsOnOthers, kCFBooleanTrue);
    } else {
        CFDictionarySetValue(attachments, kCMSampleAttachmentKey_DependsOnOthers, kCFBooleanFalse);
    }
    return buffer;
}

// Matches by order, not by time stamp. An encoder that holds frames back returns no samples at
// first, and their handlers simply wait for a later call. Samples beyond the last waiting handler
// are ignored.
void VTCompressionSessionObject::Deliver(const std::vector<VTEncodedSample>& samples)
{
    for (const VTEncodedSample& sample : samples) {
        Pending pending;
        if (!mPending.TakeFront(pending))
            return;
        if (sample.status != 0) {
            pending.handler(sample.status, 0, nullptr);
            continue;
        }
        // A dropped frame still uses up its handler, which keeps the following samples in step
        // with theirs.
        if (!sample.present) {
            pending.handler(0, kVTEncodeInfo_FrameDropped, nullptr);
            continue;
        }
        CMSampleBufferRef buffer = MakeSample(sample, pending);
        if (buffer == nullptr) {
            pending.handler(kVTAllocationFailedErr, 0, nullptr);
            continue;
        }
        pending.handler(0, kVTEncodeInfo_Asynchronous, buffer);
        CFRelease(buffer);
    }
}

// Runs after a flush, when no more samples can come for the handlers still waiting; they are told
// of a drop with status 0.
void VTCompressionSessionObject::DropRemaining()
{
    mPending.DropAll([](Pending& pending) { pending.handler(0, kVTEncodeInfo_FrameDropped, nullptr); });
}

OSStatus VTCompressionSessionObject::CompleteFrames()
{
    if (IsInvalidated())
        return kVTInvalidSessionErr;
    // Goes through the worker so that the flush comes after the frames already posted.
    mWorker->Post([this] {
        std::vector<VTEncodedSample> samples;
        {
            std::lock_guard<std::mutex> lock(mBackendMutex);
            if (mBackend)
                samples = mBackend->Flush();
        }
        Deliver(samples);
        DropRemaining();
    });
    mWorker->WaitIdle();
    return 0;
}

void VTCompressionSessionObject::Invalidate()
{
    if (IsInvalidated())
        return;
    // Has to come before MarkInvalidated, because CompleteFrames refuses an invalidated session
    // and the waiting handlers would then not be served.
    CompleteFrames();
    MarkInvalidated();
    mWorker->Stop();
    // Encoder and pool are detached under their locks but destroyed outside them, so a concurrent
    // GetPool sees either the pool or null and does not wait for the teardown.
    std::unique_ptr<VTEncoderBackend> backend;
    CVPixelBufferPoolRef pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(mBackendMutex);
        backend = std::move(mBackend);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        pool = mPool;
        mPool = nullptr;
    }
    backend.reset();
    if (pool != nullptr)
        CVPixelBufferPoolRelease(pool);
}
