// Layer I frames to F32, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameF32Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // One channel is parsed whatever header.mode says: 32 allocations of 4 bits, 128 bits in all,
    // come before the scale factors.
    return Layer1DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer1DecodeFrameF32MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameF32Mono>(params);
}
