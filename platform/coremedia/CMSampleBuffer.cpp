#include "platform/coremedia/CMSampleBuffer.h"

#include "platform/corefoundation/CFString.h"
#include "platform/coremedia/CMSampleBufferObject.h"

const CFStringRef kCMSampleAttachmentKey_NotSync = CFSTR("NotSync");
const CFStringRef kCMSampleAttachmentKey_DependsOnOthers = CFSTR("DependsOnOthers");
const CFStringRef kCMSampleAttachmentKey_IsDependedOnByOthers = CFSTR("IsDependedOnByOthers");
const CFStringRef kCMSampleAttachmentKey_DisplayImmediately = CFSTR("DisplayImmediately");

CFTypeID CMSampleBufferGetTypeID()
{
    return 302;
}

OSStatus CMSampleBufferCreate(CFAllocatorRef, CMBlockBufferRef dataBuffer, Boolean, CMSampleBufferMakeDataReadyCallback,
                              void*, CMFormatDescriptionRef formatDescription, CMItemCount numSamples,
                              CMItemCount numSampleTimingEntries, const CMSampleTimingInfo* sampleTimingArray,
                              CMItemCount, const size_t*, CMSampleBufferRef* sampleBufferOut)
{
    if (sampleBufferOut == nullptr)
        return kCMSampleBufferError_RequiredParameterMissing;
    *sampleBufferOut = nullptr;
    if (numSamples < 0 || (numSampleTimingEntries > 0 && sampleTimingArray == nullptr))
        return kCMSampleBufferError_RequiredParameterMissing;
    const CMSampleTimingInfo timing = numSampleTimingEntries > 0
                                          ? sampleTimingArray[0]
                                          : CMSampleTimingInfo{kCMTimeInvalid, kCMTimeInvalid, kCMTimeInvalid};
    *sampleBufferOut = new CMSampleBufferObject(dataBuffer, formatDescription, numSamples, timing);
    return 0;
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
