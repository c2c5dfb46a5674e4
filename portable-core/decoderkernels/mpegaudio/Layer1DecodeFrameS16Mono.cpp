// Layer I frames to S16, Mono.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

// Returns false for a layerCode other than 3 or a versionCode of 0, before the cursor, the tables
// or the work record are used.
bool Layer1DecodeFrameS16Mono(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::Mono>(context, cursor, output);
}

void* Layer1DecodeFrameS16MonoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16Mono>(params);
}
