// Layer II frames to S32Q24, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include "portable-core/decoderkernels/mpegaudio/Layer2Frame.h"

// The context must already point to a valid header, tables and work record, because
// Layer2DecodeFrame uses them directly; the ring positions in it are handed to each stage call.
bool Layer2DecodeFrameS32Q24MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer2DecodeFrame<MpegAudioSampleFormat::S32Q24, MpegAudioChannelLayout::MonoToStereo>(context, cursor,
                                                                                                  output);
}

void* Layer2DecodeFrameS32Q24MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer2DecodeFrameS32Q24MonoToStereo>(params);
}
