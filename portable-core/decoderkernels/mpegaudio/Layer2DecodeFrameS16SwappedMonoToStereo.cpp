// Layer II frames to S16Swapped, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

bool Layer2DecodeFrameS16SwappedMonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    // Ungrouped codes of up to 8 bits are fetched three at a time: with codeBits 5, one 15-bit
    // read is split by shifts of 10, 5 and 0 with mask 31.
    return Layer2DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::MonoToStereo>(context, cursor,
                                                                                                      output);
}

void* Layer2DecodeFrameS16SwappedMonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS16SwappedMonoToStereo>(params);
}
