#pragma once

#include "engine/buffers/KTAVVideoBuffer.h"

#include <cstdint>
#include <memory>

// Eight vertical colour bars (75% white, yellow, cyan, green, magenta, red,
// blue, black; video-range BT.601 values for YUV) as a RAM picture in
// 'NV12', 'YUY2', 'UYVY' or 'BGRA'; null for other FourCCs. The RAM pool
// must exist.
std::shared_ptr<KTAVVideoBuffer> KTAVTestColorBars(KTAVFourCC fourCC, int32_t width, int32_t height);
