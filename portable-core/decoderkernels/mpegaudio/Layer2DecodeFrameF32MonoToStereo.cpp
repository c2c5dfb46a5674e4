// Layer II frames to F32, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

// Unless versionCode is 2, a samplingFrequencyIndex above 2 or a bitRateIndex above 15 returns
// false, and so does a negative one, because the comparison is unsigned.
bool Layer2DecodeFrameF32MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer2DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::MonoToStereo>(context, cursor, output);
}

void* Layer2DecodeFrameF32MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameF32MonoToStereo>(params);
}
