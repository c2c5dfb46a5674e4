// The AVX2 form of VU_H2Lowpass_Chroma_HV_EdgeBytewise.
#include "portable-core/decoderkernels/h264back/H2LowpassChromaAvx2.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Interpolates chroma in both directions, selected by 3, with byte-wise edge handling; the caller
// must first test for the AVX2 feature set.
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassChromaAvx2<3, H2LowpassEdge::Bytewise>(dst, record, stride);
}
