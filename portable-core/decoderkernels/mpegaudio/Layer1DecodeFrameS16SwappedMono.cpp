// Layer I frames to S16Swapped, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS16SwappedMono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // The sample format affects only the choice of synthesis stage, so parsing and requantising
    // are the same as for S16, and a change in Layer1DecodeFrame reaches both.
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer1DecodeFrameS16SwappedMonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16SwappedMono>(params);
}
