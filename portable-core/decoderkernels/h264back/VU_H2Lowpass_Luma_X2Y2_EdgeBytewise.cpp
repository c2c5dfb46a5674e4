// VU_H2Lowpass_Luma_X2Y2_EdgeBytewise: luma sample j, byte-wise edge set, columns reordered one byte at a time.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassLumaScalar.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Predicts luma at the half-sample position in both directions for byte-wise edge blocks, using
// the first supported form of AVX2, SSE4.1 and scalar.
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t)
{
    // The vector forms take no table index, so they do not fit H2BackPredFn themselves; this
    // function adapts them by dropping it.
    if ((NoxCpuInfo.featureFlags & kH2LowpassLumaAvx2Features) == kH2LowpassLumaAvx2Features)
        return VU_H2Lowpass_Luma_X2Y2_EdgeBytewiseAvx2(dst, record, stride);
    if ((NoxCpuInfo.featureFlags & kH2LowpassLumaVectorFeatures) == kH2LowpassLumaVectorFeatures)
        return VU_H2Lowpass_Luma_X2Y2_EdgeBytewiseSse41(dst, record, stride);
    return H2LowpassLumaScalar<2, 2, H2LowpassEdge::Bytewise>(dst, record, stride);
}
