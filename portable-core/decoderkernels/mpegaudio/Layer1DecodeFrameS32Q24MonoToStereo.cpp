// Layer I frames to S32Q24, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

bool Layer1DecodeFrameS32Q24MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer1DecodeFrame<MpegAudioSampleFormat::S32Q24, MpegAudioChannelLayout::MonoToStereo>(context, cursor,
                                                                                                  output);
}

// The kernel is a template argument, so the wrapper is tied to this one function at compile time;
// its result is a pointer, unlike the bool of a direct call.
void* Layer1DecodeFrameS32Q24MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS32Q24MonoToStereo>(params);
}
