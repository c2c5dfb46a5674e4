#pragma once

#include "platform/coremedia/CMTime.h"
#include "platform/corevideo/CVPixelBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

// The session properties an encoder reads, taken fresh for every frame.
struct VTEncoderSettings {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t codecType = 0;
    std::string profileLevel;
    int64_t maxKeyFrameInterval = 0;
    double maxKeyFrameIntervalDuration = 0.0;
    bool allowFrameReordering = true;
    int64_t averageBitRate = 0;
    // Data-rate limit: bytes per seconds (0 when unset).
    int64_t dataRateLimitBytes = 0;
    double dataRateLimitSeconds = 0.0;
    bool realTime = false;
    double expectedFrameRate = 0.0;
};

// One encoded picture as an encoder hands it to the session: its NAL units
// without start codes or lengths, and the parameter sets in force, which
// the session keeps in the sample's format description.
struct VTEncodedSample {
    int32_t status = 0;
    // Status 0 without a sample: the frame was dropped.
    bool present = true;
    bool keyFrame = false;
    CMTime presentationTime = kCMTimeInvalid;
    std::vector<std::vector<uint8_t>> nalUnits;
    std::vector<std::vector<uint8_t>> parameterSets;
};

// The encoder behind a compression session; called on the session's thread
// only. Each call answers the samples that came out, in presentation order.
class VTEncoderBackend {
public:
    virtual ~VTEncoderBackend() = default;
    virtual std::vector<VTEncodedSample> Encode(CVPixelBufferRef pixels, CMTime presentationTime,
                                                const VTEncoderSettings& settings) = 0;
    // Every frame still held.
    virtual std::vector<VTEncodedSample> Flush() = 0;
};
