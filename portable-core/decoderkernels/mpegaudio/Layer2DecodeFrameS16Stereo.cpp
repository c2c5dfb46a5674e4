// Layer II frames to S16, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS16Stereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // In mode 1 the bound is also clamped to the table's limit: modeExtension 3 gives 16, but a
    // limit of 8 leaves no subband shared.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::Stereo>(context, cursor, output);
}

void* Layer2DecodeFrameS16StereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16Stereo>(params);
}
