// The vector form of the 8x8 inverse transform.
#include "portable-core/decoderkernels/h264back/H2LowpassTransformSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

void VU_H2Lowpass_InverseTransform8x8Ssse3(const H2LowpassTransformParams* params)
{
    H2LowpassTransformSsse3(params);
}
