// Layer I frames to S32Q24, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS32Q24Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // The bound applies in mode 1 only and is 4 * modeExtension + 4, so extension 3 gives 16;
    // other modes keep all 32 subbands separate.
    return Layer1DecodeFrame<MpegAudioSampleFormat::S32Q24, MpegAudioChannelLayout::Stereo>(context, cursor, output);
}

void* Layer1DecodeFrameS32Q24StereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS32Q24Stereo>(params);
}
