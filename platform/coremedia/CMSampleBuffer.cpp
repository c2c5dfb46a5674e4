/*
 * Builds sample buffers from a block buffer, a picture or raw audio bytes, reads them back, and
 * lays out audio as an AudioBufferList. The three ways of building end in the CMSampleBufferObject
 * constructor, which takes its own references, so a function here releases what it created itself.
 * The plain getters accept a null sample and answer null, 0 or kCMTimeInvalid. Of the reading
 * functions, the buffer-list one alone hands out a reference, to the block buffer its pointers
 * lead into.
 */
#include "platform/coremedia/CMSampleBuffer.h"

#include "platform/corefoundation/CFString.h"
#include "platform/coremedia/CMSampleBufferObject.h"

#include <cstring>
#include <new>

const CFStringRef kCMSampleAttachmentKey_NotSync = CFSTR("NotSync");
const CFStringRef kCMSampleAttachmentKey_DependsOnOthers = CFSTR("DependsOnOthers");
const CFStringRef kCMSampleAttachmentKey_IsDependedOnByOthers = CFSTR("IsDependedOnByOthers");
const CFStringRef kCMSampleAttachmentKey_DisplayImmediately = CFSTR("DisplayImmediately");

CFTypeID CMSampleBufferGetTypeID()
{
    // Differs from the 301 of format descriptions, which keeps the two types apart.
    return 302;
}

// Of the timing entries just the first is used, for the sample buffer as a whole; the size
// entries, the ready flag and the callback are ignored.
OSStatus CMSampleBufferCreate(CFAllocatorRef, CMBlockBufferRef dataBuffer, Boolean, CMSampleBufferMakeDataReadyCallback,
                              void*, CMFormatDescriptionRef formatDescription, CMItemCount numSamples,
                              CMItemCount numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
                              CMItemCount, const size_t*, CMSampleBufferRef* sampleBufferOut)
{
    if (sampleBufferOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    *sampleBufferOut = nullptr;
    // A positive entry count promises an array, since its first element is read below; with no
    // entries a null array is fine. Zero samples are accepted, a negative number is not.
    if (numSamples < 0 || (numSampleTimingEntries > 0 && sampleTimingArray == nullptr))
        return kCMSampleBufferError_RequiredParameterMissing;
    // Without a timing entry the three times are invalid, so the time getters report
    // kCMTimeInvalid rather than time zero.
    const CMSampleTimingInfo timing = numSampleTimingEntries > 0
                                          ? sampleTimingArray[0]
                                          : CMSampleTimingInfo{kCMTimeInvalid, kCMTimeInvalid, kCMTimeInvalid};
    *sampleBufferOut = new CMSampleBufferObject(dataBuffer, formatDescription, numSamples, timing);
    return 0;
}

CMSampleBufferRef CMSampleBufferCreateForImageBuffer(CVImageBufferRef imageBuffer)
{
    if (imageBuffer == nullptr)
        return nullptr;
    const CMSampleTimingInfo timing{kCMTimeInvalid, kCMTimeInvalid, kCMTimeInvalid};
    // A picture counts as one sample and has neither data nor format description, so those getters
    // answer null for it.
    return new (std::nothrow) CMSampleBufferObject(nullptr, nullptr, 1, timing, imageBuffer);
}

CMSampleBufferRef CMSampleBufferCreateWithAudioData(const AudioStreamBasicDescription& description,
                                                    const void* bytes, size_t byteCount)
{
    if (bytes == nullptr || byteCount == 0)
        return nullptr;
    CMAudioFormatDescriptionRef format = nullptr;
    // The format is made first: a stream description it refuses ends the call before memory is
    // taken for the bytes.
    if (CMAudioFormatDescriptionCreate(kCFAllocatorDefault, &description, 0, nullptr, 0, nullptr, nullptr, &format) !=
        0)
        return nullptr;
    // The null memory block asks the block buffer to provide byteCount bytes of its own, so the
    // sample doesn't depend on the caller's memory.
    CMBlockBufferRef data = nullptr;
    if (CMBlockBufferCreateWithMemoryBlock(kCFAllocatorDefault, nullptr, byteCount, kCFAllocatorDefault, nullptr, 0,
                                           byteCount, 0, &data) != kCMBlockBufferNoErr) {
        // Nothing else holds the format yet, so this early exit has to release it.
        CFRelease(format);
        return nullptr;
    }
    char* destination = nullptr;
    CMBlockBufferGetDataPointer(data, 0, nullptr, nullptr, &destination);
    std::memcpy(destination, bytes, byteCount);
    const CMSampleTimingInfo timing{kCMTimeInvalid, kCMTimeInvalid, kCMTimeInvalid};
    // Whole frames only: 4098 bytes at 4 bytes per frame give 1024 and the remainder isn't
    // counted. A frame size of 0 can't be divided by, and the bytes then count as one sample.
    const auto frames =
        description.mBytesPerFrame > 0 ? static_cast<CMItemCount>(byteCount / description.mBytesPerFrame) : 1;
    CMSampleBufferRef sample = new (std::nothrow) CMSampleBufferObject(data, format, frames, timing);
    // The sample has its own references by now, so these drop the creating ones. After a failed
    // allocation sample is null, and the same two calls free both objects.
    CFRelease(data);
    CFRelease(format);
    return sample;
}

CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetImageBuffer() : nullptr;
}

CMBlockBufferRef CMSampleBufferGetDataBuffer(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetData() : nullptr;
}

CMFormatDescriptionRef CMSampleBufferGetFormatDescription(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetDescription() : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetTiming().presentationTimeStamp : kCMTimeInvalid;
}

CMTime CMSampleBufferGetDecodeTimeStamp(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetTiming().decodeTimeStamp : kCMTimeInvalid;
}

CMTime CMSampleBufferGetDuration(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetTiming().duration : kCMTimeInvalid;
}

CMItemCount CMSampleBufferGetNumSamples(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->GetCount() : 0;
}

CFArrayRef CMSampleBufferGetSampleAttachmentsArray(CMSampleBufferRef sample, Boolean createIfNecessary)
{
    return sample != nullptr ? sample->GetAttachments(createIfNecessary != 0) : nullptr;
}

OSStatus CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(CMSampleBufferRef sample,
                                                                 size_t* bufferListSizeNeededOut,
                                                                 AudioBufferList* bufferListOut,
                                                                 size_t bufferListSize, CFAllocatorRef, CFAllocatorRef,
                                                                 uint32_t, CMBlockBufferRef* blockBufferOut)
{
    if (blockBufferOut != nullptr)
        *blockBufferOut = nullptr;
    if (sample == nullptr || blockBufferOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    const AudioStreamBasicDescription* description =
        CMAudioFormatDescriptionGetStreamBasicDescription(sample->GetDescription());
    CMBlockBufferRef data = sample->GetData();
    // Both are needed: the description tells how the channels lie, the data holds the bytes.
    if (description == nullptr || data == nullptr)
        return kCMSampleBufferError_BufferHasNoSampleSizes;
    const bool planar = (description->mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    // Interleaved stereo gives 1 buffer with 2 channels, non-interleaved stereo 2 buffers with 1
    // channel each.
    const uint32_t count = planar ? description->mChannelsPerFrame : 1;
    // Counted from the offset of mBuffers, because the array at the end of the struct varies in
    // length. If the array starts at byte 8 and an AudioBuffer takes 16, two planes need 8 + 2 *
    // 16 = 40 bytes.
    const size_t needed = offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * count;
    if (bufferListSizeNeededOut != nullptr)
        *bufferListSizeNeededOut = needed;
    // The needed size is stored before this test, so a call with a null list learns it even though
    // the result is an error.
    if (bufferListOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    if (bufferListSize < needed)
        return kCMSampleBufferError_ArrayTooSmall;
    // Audio samples are made in one piece; planes of non-interleaved audio
    // lie one after the other in it.
    char* bytes = nullptr;
    size_t contiguous = 0;
    // The plane pointers are computed from one base address, so data whose first run is shorter
    // than the whole is refused.
    if (CMBlockBufferGetDataPointer(data, 0, &contiguous, nullptr, &bytes) != kCMBlockBufferNoErr ||
        contiguous != CMBlockBufferGetDataLength(data))
        return kCMSampleBufferError_BufferHasNoSampleSizes;
    // For 8192 bytes in 2 planes this is 4096, and the second buffer starts at bytes + 4096.
    // Interleaved audio has a count of 1 and keeps the full length.
    const size_t planeBytes = contiguous / count;
    // The checks are over, so the list is written and the block buffer retained only on success.
    bufferListOut->mNumberBuffers = count;
    AudioBuffer* buffers = bufferListOut->mBuffers;
    for (uint32_t index = 0; index < count; ++index) {
        buffers[index].mNumberChannels = planar ? 1 : description->mChannelsPerFrame;
        buffers[index].mDataByteSize = static_cast<uint32_t>(planeBytes);
        buffers[index].mData = bytes + planeBytes * index;
    }
    *blockBufferOut = CMBlockBufferRetain(data);
    return noErr;
}
