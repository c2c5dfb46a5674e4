// The interpolation unit's layout signature and build tag.
#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

#include "portable-core/decoderkernels/h264back/H2LayoutSignatureFill.h"

const char kH2LowpassBuildTag[] =
    "Tag_3: Unit = H2_LOWPASSPRED, Mode = Release, Platform = Linux x86-64, Instruction sets = SSE2 SSSE3 SSE4.1";

void VU_H2Lowpass_GetLayoutSignature(uint32_t* out)
{
    H2LayoutSignatureFill(out);
}
