#pragma once

#include <cstdint>

#include "portable-core/sound/CSampleType.h"

// Bytes per frame of interleaved samples: bytes per sample of the format
// (0 for unknown formats) times the channels.
int32_t SoundFrameSize(const CSampleType& sampleType, int channelCount);
