// The 8x8 inverse transform up to its final rounding shift.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassTransformScalar.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Hands the same parameter block to exactly one of the AVX2, SSSE3 or scalar transforms, chosen by
// processor features on each call.
void VU_H2Lowpass_InverseTransform8x8(const H2LowpassTransformParams* params)
{
    // AVX2 is tested first, because a processor that meets both masks would otherwise take the
    // SSSE3 form.
    if ((NoxCpuInfo.featureFlags & kH2LowpassTransformAvx2Features) == kH2LowpassTransformAvx2Features)
        VU_H2Lowpass_InverseTransform8x8Avx2(params);
    else if ((NoxCpuInfo.featureFlags & kH2LowpassTransformVectorFeatures) == kH2LowpassTransformVectorFeatures)
        VU_H2Lowpass_InverseTransform8x8Ssse3(params);
    else
        H2LowpassTransformScalar(params);
}
