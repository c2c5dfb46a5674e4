// The stage's dispatcher: the only code that reads the feature word.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include "portable-core/base/NoxCpuFeatures.h"

const MpegAudioSynthesisForm& MpegAudioSelectSynthesis()
{
    return (NoxCpuInfo.featureFlags & NoxCpuSSSE3) != 0 ? kMpegAudioSynthesisSSSE3 : kMpegAudioSynthesisScalar;
}
