#pragma once

// Shared constants: the two standard audio formats, 48 kHz stereo,
// interleaved, channel mask 0. The float format is the engine's working format.

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/core/KTAVConstantsFileNames.h"

static const KTAVAudioFormat KTAVDefaultAudioFormatInt16(48000, 2, KTAVAudioSampleTypeInt16, 0);
static const KTAVAudioFormat KTAVDefaultAudioFormatFloat(48000, 2, KTAVAudioSampleTypeFloat, 0);
