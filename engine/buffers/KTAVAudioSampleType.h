#pragma once

#include <cstdint>

// The sample type of PCM audio.
enum KTAVAudioSampleType : int32_t {
    KTAVAudioSampleTypeNone = 0,
    KTAVAudioSampleTypeInt16 = 1,  // 16-bit signed integer samples ("short")
    KTAVAudioSampleTypeFloat = 2,  // 32-bit float samples, full scale +-1.0
};

// 16 or 32; 0 for any other type.
uint32_t KTAVGetAudioSampleTypeBits(KTAVAudioSampleType sampleType);
// The sound library's sample-format id: 2 (16-bit) or 6 (float); 0 otherwise.
int KTAVSampleTypeToSampleFormatID(KTAVAudioSampleType sampleType);
