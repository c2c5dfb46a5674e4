// Layer I frames to S32Q24, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS32Q24Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // With one channel the bound stays at 32, so no subband is shared and each requantised value
    // goes to channel 0 alone.
    return Layer1DecodeFrame<MpegAudioSampleFormat::S32Q24, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer1DecodeFrameS32Q24MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS32Q24Mono>(params);
}
