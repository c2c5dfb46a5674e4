// Layer II frames to S32Q24, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS32Q24Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // Twelve granules of three slots make 36 stage calls, each continuing at the output pointer
    // the previous one returned, so the buffer has to hold them all.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S32Q24, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer2DecodeFrameS32Q24MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS32Q24Mono>(params);
}
