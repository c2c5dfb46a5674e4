// Layer I frames to S16, MonoToStereo.
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"

#include "portable-core/decoderkernels/mpegaudio/Layer1Frame.h"

// An allocation of 15 returns false before any synthesis stage runs, so the cursor keeps its
// position, though the scale factors in the work record are already overwritten.
bool Layer1DecodeFrameS16MonoToStereo(MpegAudioFrameContext* context, KernelBitCursor* cursor, void* output)
{
    return Layer1DecodeFrame<MpegAudioSampleFormat::S16, MpegAudioChannelLayout::MonoToStereo>(context, cursor, output);
}

void* Layer1DecodeFrameS16MonoToStereoEntry(MpegAudioFrameParams* params)
{
    return MpegAudioCallKernel<Layer1DecodeFrameS16MonoToStereo>(params);
}
