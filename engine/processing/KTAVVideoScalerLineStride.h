#pragma once

#include "engine/buffers/KTAVFourCC.h"

#include <cstdint>

// The line stride in bytes the video scaler gives a picture of a FourCC and
// width: the first plane's stride (2w for 'P010', w for the 4:2:0 FourCCs).
// 0 for no FourCC, compressed FourCCs and unknown ones.
int32_t KTAVVideoScalerLineStride(KTAVFourCC fourCC, int32_t width);
