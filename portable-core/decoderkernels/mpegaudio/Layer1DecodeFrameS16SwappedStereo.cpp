// Layer I frames to S16Swapped, Stereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS16SwappedStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // A nonzero allocation a means codes of a + 1 bits: 4 gives 5-bit codes, 12 per frame, so 60
    // bits; 0 reads neither a scale factor nor samples.
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::Stereo>(context, cursor,
                                                                                                output);
}

void* Layer1DecodeFrameS16SwappedStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16SwappedStereo>(params);
}
