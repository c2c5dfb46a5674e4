// Layer I frames to S16, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS16Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // From the bound up, one code is read and its value stored for channels 0 and 1, though each
    // channel keeps a scale factor of its own.
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::Stereo>(context, cursor, output);
}

void* Layer1DecodeFrameS16StereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16Stereo>(params);
}
