#pragma once

#include "platform/avfoundation/AVFrameRateRange.h"
#include "platform/avfoundation/CMVideoFormatDescription.h"

#include <memory>
#include <utility>
#include <vector>

// A format a capture device delivers: its frame-rate ranges and the video
// format description (null for a device without video).
class AVCaptureDeviceFormat {
public:
    AVCaptureDeviceFormat(std::vector<AVFrameRateRange> ranges, CMVideoFormatDescriptionRef description)
        : mRanges(std::move(ranges)), mDescription(std::move(description))
    {
    }

    const std::vector<AVFrameRateRange>& videoSupportedFrameRateRanges() const { return mRanges; }
    const CMVideoFormatDescriptionRef& formatDescription() const { return mDescription; }

private:
    std::vector<AVFrameRateRange> mRanges;
    CMVideoFormatDescriptionRef mDescription;
};

using AVCaptureDeviceFormatPtr = std::shared_ptr<const AVCaptureDeviceFormat>;
