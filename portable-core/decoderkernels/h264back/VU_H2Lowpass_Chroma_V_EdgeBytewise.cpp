// VU_H2Lowpass_Chroma_V_EdgeBytewise: chroma vertical bilinear prediction of both planes, byte-wise edge set, columns reordered one byte at a time.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassChromaScalar.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

uint8_t* VU_H2Lowpass_Chroma_V_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t)
{
    if ((NoxCpuInfo.featureFlags & kH2LowpassChromaAvx2Features) == kH2LowpassChromaAvx2Features)
        return VU_H2Lowpass_Chroma_V_EdgeBytewiseAvx2(dst, record, stride);
    if ((NoxCpuInfo.featureFlags & kH2LowpassChromaVectorFeatures) == kH2LowpassChromaVectorFeatures)
        return VU_H2Lowpass_Chroma_V_EdgeBytewiseSsse3(dst, record, stride);
    return H2LowpassChromaScalar<2, H2LowpassEdge::Bytewise>(dst, record, stride);
}
