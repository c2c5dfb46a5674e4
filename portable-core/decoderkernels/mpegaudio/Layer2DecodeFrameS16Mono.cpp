// Layer II frames to S16, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

// A grouped code out of range returns false midway: earlier granules may already be in the output,
// while the cursor keeps its old bit offset.
bool Layer2DecodeFrameS16Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer2DecodeFrameS16MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16Mono>(params);
}
