// The AVX2 form of VU_H2Lowpass_Luma_X2Y2_EdgeBytewise.
#include "portable-core/decoderkernels/h264back/H2LowpassLumaAvx2.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Runs the AVX2 luma template at fractions 2, 2 with byte-wise edges; the caller must have matched
// the full AVX2 feature mask.
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassLumaAvx2<2, 2, H2LowpassEdge::Bytewise>(dst, record, stride);
}
