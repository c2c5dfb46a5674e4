// Layer I frames to F32, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameF32Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // Both channels have their own allocations up to the bound; in mode 1 with modeExtension 1
    // that is 8, giving 8 * 8 + 24 * 4 = 160 bits.
    return Layer1DecodeFrame<MpegAudioSampleFormat::F32, MpegAudioChannelLayout::Stereo>(context, cursor, output);
}

void* Layer1DecodeFrameF32StereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameF32Stereo>(params);
}
