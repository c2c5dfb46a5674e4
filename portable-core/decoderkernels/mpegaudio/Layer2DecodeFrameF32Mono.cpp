// Layer II frames to F32, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameF32Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // For a versionCode other than 0 and 2 the allocation table comes from oneChannelChoices,
    // indexed by sampling frequency and bit rate; 2 uses lowRateChoice.
    return Layer2DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer2DecodeFrameF32MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameF32Mono>(params);
}
