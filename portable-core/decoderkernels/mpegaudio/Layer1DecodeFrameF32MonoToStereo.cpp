// Layer I frames to F32, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameF32MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // This layout counts as one channel while parsing, so the bits read are those of the Mono
    // kernel; only the synthesis stage chosen for the layout differs.
    return Layer1DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::MonoToStereo>(context, cursor, output);
}

void* Layer1DecodeFrameF32MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameF32MonoToStereo>(params);
}
