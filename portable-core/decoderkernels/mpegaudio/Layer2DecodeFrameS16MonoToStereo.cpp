// Layer II frames to S16, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS16MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // The scale-factor part changes every four granules: granule 5 gives 5 / 4 = 1, so its three
    // time slots are synthesised with part 1.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::MonoToStereo>(context, cursor, output);
}

void* Layer2DecodeFrameS16MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16MonoToStereo>(params);
}
