/*
 * Takes references to a sample's parts, gives them up on destruction and makes the attachments
 * array on first demand.
 */
#include "platform/coremedia/CMSampleBufferObject.h"

CMSampleBufferObject::CMSampleBufferObject(CMBlockBufferRef data, CMFormatDescriptionRef description,
                                           CMItemCount count, const CMSampleTimingInfo& timing,
                                           CVImageBufferRef imageBuffer)
    : mData(CMBlockBufferRetain(data)), mDescription(description), mImageBuffer(CVPixelBufferRetain(imageBuffer)),
      mCount(count), mTiming(timing)
{
    // The description may be null, as for a picture, and CFRetain must not be given null.
    if (mDescription != nullptr)
        CFRetain(mDescription);
}

CMSampleBufferObject::~CMSampleBufferObject()
{
    if (mData != nullptr)
        CFRelease(mData);
    if (mDescription != nullptr)
        CFRelease(mDescription);
    if (mAttachments != nullptr)
        CFRelease(mAttachments);
    CVPixelBufferRelease(mImageBuffer);
}

CFArrayRef CMSampleBufferObject::GetAttachments(bool create)
{
    // Keeps two first callers from each making an array and losing one of them. Later changes to
    // the dictionaries are not covered by this lock.
    std::lock_guard<std::mutex> lock(mMutex);
    if (mAttachments == nullptr && create) {
        mAttachments = CFArrayCreateMutable(kCFAllocatorDefault, mCount, &kCFTypeArrayCallBacks);
        for (CMItemCount i = 0; i < mCount; ++i) {
            CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(
                kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            CFArrayAppendValue(mAttachments, dictionary);
            // The array took its own reference through kCFTypeArrayCallBacks, so this drops the
            // creating one and leaves the array as owner.
            CFRelease(dictionary);
        }
    }
    return mAttachments;
}
