#pragma once

#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstdint>
#include <vector>

// One decoded picture: a pixel buffer the caller now owns (null with a
// failing status) and its presentation time.
struct VTDecodedPicture {
    int32_t status = 0;
    CVPixelBufferRef image = nullptr;
    CMTime presentationTime = kCMTimeInvalid;
};

// The decoder behind a decompression session; called on the session's
// thread only. Each call answers the pictures that came out, in output order.
class VTDecoderBackend {
public:
    virtual ~VTDecoderBackend() = default;
    virtual std::vector<VTDecodedPicture> Decode(CMSampleBufferRef sample) = 0;
    virtual std::vector<VTDecodedPicture> Flush() = 0;
};
