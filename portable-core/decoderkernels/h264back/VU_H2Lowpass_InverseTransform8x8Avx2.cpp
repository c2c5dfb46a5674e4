// The AVX2 form of the 8x8 inverse transform.
#include "portable-core/decoderkernels/h264back/H2LowpassTransformAvx2.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

void VU_H2Lowpass_InverseTransform8x8Avx2(const H2LowpassTransformParams* params)
{
    H2LowpassTransformAvx2(params);
}
