// VU_H2Lowpass_Chroma_Copy: chroma copy prediction of both planes, plain set.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassChromaScalar.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Picks the widest chroma copy form the processor supports and returns that form's advanced dst.
// The unnamed last parameter is unused and keeps the signature equal to H2BackPredFn.
uint8_t* VU_H2Lowpass_Chroma_Copy(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t)
{
    // Comparing with the whole mask demands every feature bit in it; a nonzero test would accept
    // just one.
    if ((NoxCpuInfo.featureFlags & kH2LowpassChromaAvx2Features) == kH2LowpassChromaAvx2Features)
        return VU_H2Lowpass_Chroma_CopyAvx2(dst, record, stride);
    if ((NoxCpuInfo.featureFlags & kH2LowpassChromaVectorFeatures) == kH2LowpassChromaVectorFeatures)
        return VU_H2Lowpass_Chroma_CopySsse3(dst, record, stride);
    return H2LowpassChromaScalar<0, H2LowpassEdge::Plain>(dst, record, stride);
}
