// The SSE4.1 form of VU_H2Lowpass_Luma_X0Y1_Edge.
#include "portable-core/decoderkernels/h264back/H2LowpassLumaSse41.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Predicts luma at x fraction 0, y fraction 1 in quarter samples, with shuffle-based edge
// handling; the caller checks for SSE4.1.
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassLumaSse41<0, 1, H2LowpassEdge::Shuffle>(dst, record, stride);
}
