#pragma once

// The frame format the socket benchmarks move: stereo float.
#include <cstdint>

#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/sound/CFrameOps.h"

constexpr int32_t kStereoFloatFrameSize = 8;

inline CDataTraits StereoFloatTraits()
{
    CDataTraits traits;
    traits.mFrameSize = kStereoFloatFrameSize;
    traits.mOpsInterchangeable = 1;
    traits.mOps = CFrameOps::GetDefault();
    return traits;
}
