/*
 * Keeps the parts behind a CMSampleBufferRef together: they are set in the constructor, except for
 * the attachments array, which GetAttachments fills in later. Getters lend their pointers without
 * retaining them, so a caller that needs a part for longer than the sample lives has to retain it.
 */
#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/coremedia/CMSampleBuffer.h"

#include <mutex>

// A sample buffer: retained data, description and pixel buffer (each may be
// null), timing, and the attachments array made on demand.
class CMSampleBufferObject : public CFObject {
public:
    CMSampleBufferObject(CMBlockBufferRef data, CMFormatDescriptionRef description, CMItemCount count,
                         const CMSampleTimingInfo& timing, CVImageBufferRef imageBuffer = nullptr);
    ~CMSampleBufferObject() override;

    CFTypeID GetTypeID() const override { return CMSampleBufferGetTypeID(); }

    CMBlockBufferRef GetData() const { return mData; }
    CMFormatDescriptionRef GetDescription() const { return mDescription; }
    CVImageBufferRef GetImageBuffer() const { return mImageBuffer; }
    CMItemCount GetCount() const { return mCount; }
    const CMSampleTimingInfo& GetTiming() const { return mTiming; }
    CFArrayRef GetAttachments(bool create);

private:
    CMBlockBufferRef mData;
    CMFormatDescriptionRef mDescription;
    CVImageBufferRef mImageBuffer;
    CMItemCount mCount;
    CMSampleTimingInfo mTiming;
    // Guards mAttachments, the one pointer that changes after construction; the other getters read
    // without it.
    std::mutex mMutex;
    CFMutableArrayRef mAttachments = nullptr;
};
