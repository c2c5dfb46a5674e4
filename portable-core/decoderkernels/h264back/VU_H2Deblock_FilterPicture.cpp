// VU_H2Deblock_FilterPicture: the in-loop deblocking filter of one picture
// structure, in the vector form when the processor has SSE4.1.
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"

#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264back/H2DeblockPictureWalk.h"
#include "portable-core/decoderkernels/h264back/H2DeblockScalarFilter.h"

void VU_H2Deblock_FilterPicture(H2BackPicture* picture)
{
    if (H2BackUseVectorForm()) {
        VU_H2Deblock_FilterPictureSse41(picture);
        return;
    }
    H2DeblockPictureWalk<H2DeblockScalarFilter>::Run(picture);
}
