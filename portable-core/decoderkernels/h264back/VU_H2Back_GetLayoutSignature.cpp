// The back end's layout signature and build tag.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include "portable-core/decoderkernels/h264back/H2LayoutSignatureFill.h"

const char kH2BackBuildTag[] =
    "Tag_3: Unit = H2_BACK, Mode = Release, Platform = Linux x86-64, Instruction sets = SSE2 SSSE3";

void VU_H2Back_GetLayoutSignature(uint32_t* out)
{
    H2LayoutSignatureFill(out);
}
