// Layer II frames to S16Swapped, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

// A subband at or above the bound has one allocation and one set of codes for both channels, but
// selection and scale factors are still read for each channel.
bool Layer2DecodeFrameS16SwappedStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::Stereo>(context, cursor,
                                                                                                output);
}

void* Layer2DecodeFrameS16SwappedStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16SwappedStereo>(params);
}
