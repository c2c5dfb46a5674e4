// Layer II frames to S32Q24Swapped, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS32Q24SwappedMonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // The format goes to the Stage lookup alone, so the granules are dequantised to the same
    // floats as for S32Q24 before the output is written.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S32Q24Swapped, MpegAudioChannelLayout::MonoToStereo>(
        context, cursor, output);
}

void* Layer2DecodeFrameS32Q24SwappedMonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS32Q24SwappedMonoToStereo>(params);
}
