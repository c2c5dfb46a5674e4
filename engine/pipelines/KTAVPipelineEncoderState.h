#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/pipelines/KTAVSourceSignalInfo.h"
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"

#include <cstdint>

// A pipeline's memory of its video encoder: the last encoder request that
// the chain builders computed (selector, configuration, bit-rate limits and
// quality, the main source's signal and the canvas format it was computed
// for) and the encoder type and configuration its recordings use. It has no
// lock of its own; its callers serialise.
struct KTAVPipelineEncoderState {
    // Only the encoder type is kept; automatic false and no GPU.
    KTAVVideoEncoderSelector mRequestSelector;
    KTAVVideoEncoderConfiguration mRequestConfiguration;
    KTAVVideoEncoderBitRateLimits mRequestLimits;
    // Negative until the first computation.
    double mRequestQuality = -1.0;
    KTAVSourceSignalInfo mLastSourceSignal;
    KTAVVideoFormat mLastCanvasFormat;
    // Unknown (0) until the first commit.
    int32_t mActiveEncoderType = 0;
    KTAVVideoEncoderConfiguration mActiveConfiguration;
    // Makes the next configuration update recompute; cleared by the first commit.
    bool mDirty = true;
};
