// Layer II frames to S16Swapped, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS16SwappedMono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // Selection 0 reads 18 bits for three scale factors, 1 and 3 read 12 for two, and 2 reads one
    // index used in all three parts.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer2DecodeFrameS16SwappedMonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16SwappedMono>(params);
}
