// Layer II frames to F32, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameF32Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // Where both channels have an allocation, their selections are read as one 4-bit pair; where
    // just one has, 2 bits are read for it alone.
    return Layer2DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::Stereo>(context, cursor, output);
}

void* Layer2DecodeFrameF32StereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameF32Stereo>(params);
}
