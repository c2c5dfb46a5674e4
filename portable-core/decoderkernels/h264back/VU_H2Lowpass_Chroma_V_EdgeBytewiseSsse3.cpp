// The SSSE3 form of VU_H2Lowpass_Chroma_V_EdgeBytewise.
#include "portable-core/decoderkernels/h264back/H2LowpassChromaSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Interpolates chroma vertically, selected by 2, with the byte-wise edge set; the dispatcher tests
// the features before calling this form.
uint8_t* VU_H2Lowpass_Chroma_V_EdgeBytewiseSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassChromaSsse3<2, H2LowpassEdge::Bytewise>(dst, record, stride);
}
