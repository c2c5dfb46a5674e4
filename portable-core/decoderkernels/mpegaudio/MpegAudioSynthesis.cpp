// The stage's dispatcher: the only code that reads the feature word.
#include "portable-core/decoderkernels/mpegaudio/MpegAudioSynthesis.h"

#include "portable-core/base/NoxCpuFeatures.h"

const MpegAudioSynthesisForm& MpegAudioSelectSynthesis()
{
    const uint32_t features = NoxCpuInfo.featureFlags;
    if ((features & NoxCpuAVX2) != 0)
        return kMpegAudioSynthesisAvx2;
    return (features & NoxCpuSSSE3) != 0 ? kMpegAudioSynthesisSSSE3 : kMpegAudioSynthesisScalar;
}
