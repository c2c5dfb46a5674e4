// Layer II frames to S32Q24Swapped, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS32Q24SwappedStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // With nbal 4, a subband below the bound takes one 8-bit read, high half for channel 0 and low
    // half for channel 1; from the bound up, 4 bits serve both.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S32Q24Swapped, MpegAudioChannelLayout::Stereo>(context, cursor,
                                                                                                   output);
}

void* Layer2DecodeFrameS32Q24SwappedStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS32Q24SwappedStereo>(params);
}
