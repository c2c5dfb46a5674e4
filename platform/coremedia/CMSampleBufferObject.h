#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/coremedia/CMSampleBuffer.h"

#include <mutex>

// A sample buffer: retained data and description, timing, and the
// attachments array made on demand.
class CMSampleBufferObject : public CFObject {
public:
    CMSampleBufferObject(CMBlockBufferRef data, CMFormatDescriptionRef description, CMItemCount count,
                         const CMSampleTimingInfo& timing);
    ~CMSampleBufferObject() override;

    CFTypeID GetTypeID() const override { return CMSampleBufferGetTypeID(); }

    CMBlockBufferRef GetData() const { return mData; }
    CMFormatDescriptionRef GetDescription() const { return mDescription; }
    CMItemCount GetCount() const { return mCount; }
    const CMSampleTimingInfo& GetTiming() const { return mTiming; }
    CFArrayRef GetAttachments(bool create);

private:
    CMBlockBufferRef mData;
    CMFormatDescriptionRef mDescription;
    CMItemCount mCount;
    CMSampleTimingInfo mTiming;
    std::mutex mMutex;
    CFMutableArrayRef mAttachments = nullptr;
};
