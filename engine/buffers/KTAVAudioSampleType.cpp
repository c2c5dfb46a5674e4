/*
 * Maps a sample type to its width and to the sound library's format id; a new type needs a case in
 * both switches, since the default returns 0.
 */
#include "engine/buffers/KTAVAudioSampleType.h"

#include "portable-core/base/KTAVAssertionFailed.h"

uint32_t KTAVGetAudioSampleTypeBits(KTAVAudioSampleType sampleType)
{
    switch (sampleType) {
    case KTAVAudioSampleTypeInt16:
        return 16;
    case KTAVAudioSampleTypeFloat:
        return 32;
    default:
        KTAVAssertionFailed();
        return 0;
    }
}

int KTAVSampleTypeToSampleFormatID(KTAVAudioSampleType sampleType)
{
    switch (sampleType) {
    case KTAVAudioSampleTypeFloat:
        return 6;
    case KTAVAudioSampleTypeInt16:
        return 2;
    default:
        KTAVAssertionFailed();
        return 0;
    }
}
