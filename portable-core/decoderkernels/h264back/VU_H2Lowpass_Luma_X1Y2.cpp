// VU_H2Lowpass_Luma_X1Y2: luma sample i, plain set.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassLumaScalar.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Predicts luma at quarter-sample fractions x 1, y 2, trying AVX2, then SSE4.1, then scalar code.
// Each form returns the dst for the caller to continue from.
uint8_t* VU_H2Lowpass_Luma_X1Y2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t)
{
    if ((NoxCpuInfo.featureFlags & kH2LowpassLumaAvx2Features) == kH2LowpassLumaAvx2Features)
        return VU_H2Lowpass_Luma_X1Y2Avx2(dst, record, stride);
    if ((NoxCpuInfo.featureFlags & kH2LowpassLumaVectorFeatures) == kH2LowpassLumaVectorFeatures)
        return VU_H2Lowpass_Luma_X1Y2Sse41(dst, record, stride);
    // Reached when neither mask is fully met; the template arguments must match those of the
    // vector forms.
    return H2LowpassLumaScalar<1, 2, H2LowpassEdge::Plain>(dst, record, stride);
}
