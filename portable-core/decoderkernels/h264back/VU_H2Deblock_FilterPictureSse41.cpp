// The SSE4.1 form of VU_H2Deblock_FilterPicture.
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264back/H2DeblockPictureWalk.h"
#include "portable-core/decoderkernels/h264back/H2DeblockSse41Filter.h"

// Walks the picture with the SSE4.1 edge filter, sharing the walk with the scalar and AVX2 forms;
// the caller checks the processor.
void VU_H2Deblock_FilterPictureSse41(H2BackPicture* picture)
{
    H2DeblockPictureWalk<H2DeblockSse41Filter>::Run(picture);
}
