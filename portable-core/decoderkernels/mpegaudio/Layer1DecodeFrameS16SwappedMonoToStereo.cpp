// Layer I frames to S16Swapped, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

// On success the cursor moves past the codes of the twelfth time slot; the position is held in a
// local until then, so a refused frame leaves bitOffset as it was.
bool Layer1DecodeFrameS16SwappedMonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16Swapped, MpegAudioChannelLayout::MonoToStereo>(context, cursor,
                                                                                                      output);
}

void* Layer1DecodeFrameS16SwappedMonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16SwappedMonoToStereo>(params);
}
