// The SSSE3 form of VU_H2Lowpass_Chroma_Copy.
#include "portable-core/decoderkernels/h264back/H2LowpassChromaSsse3.h"
#include "portable-core/decoderkernels/h264back/H2LowpassVectorForms.h"

// Copies through the shared SSSE3 chroma template, where 0 selects no interpolation; the caller
// has already tested the processor features.
uint8_t* VU_H2Lowpass_Chroma_CopySsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride)
{
    return H2LowpassChromaSsse3<0, H2LowpassEdge::Plain>(dst, record, stride);
}
