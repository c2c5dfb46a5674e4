#pragma once

#include "platform/avfoundation/AVFrameRateRange.h"
#include "platform/corefoundation/CFBase.h"
#include "platform/coremedia/CMFormatDescription.h"

#include <memory>
#include <utility>
#include <vector>

// A format a capture device delivers: its frame-rate ranges and the video
// format description (null for a device without video).
class AVCaptureDeviceFormat {
public:
    // Takes over the caller's reference to the description.
    AVCaptureDeviceFormat(std::vector<AVFrameRateRange> ranges, CMVideoFormatDescriptionRef description)
        : mRanges(std::move(ranges)), mDescription(description)
    {
    }
    ~AVCaptureDeviceFormat()
    {
        if (mDescription != nullptr)
            CFRelease(mDescription);
    }
    AVCaptureDeviceFormat(const AVCaptureDeviceFormat&) = delete;
    AVCaptureDeviceFormat& operator=(const AVCaptureDeviceFormat&) = delete;

    const std::vector<AVFrameRateRange>& videoSupportedFrameRateRanges() const { return mRanges; }
    // Not retained.
    CMVideoFormatDescriptionRef formatDescription() const { return mDescription; }

private:
    std::vector<AVFrameRateRange> mRanges;
    CMVideoFormatDescriptionRef mDescription;
};

using AVCaptureDeviceFormatPtr = std::shared_ptr<const AVCaptureDeviceFormat>;
