#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

// The codec FourCC of a compression choice: "H264" for H264, "HEVC" for
// HEVC; Auto is reported and gives "H264", anything else is reported and
// gives 0.
KTAVFourCC KTAVGetVideoCodecFourCC(KTAVVideoCompression compression);
