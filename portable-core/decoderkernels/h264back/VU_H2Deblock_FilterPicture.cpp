// VU_H2Deblock_FilterPicture: the in-loop deblocking filter of one picture
// structure, in the AVX2 form when the processor has AVX2, else in the
// SSE4.1 form when it has SSE4.1.
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"

#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264back/H2DeblockPictureWalk.h"
#include "portable-core/decoderkernels/h264back/H2DeblockScalarFilter.h"

void VU_H2Deblock_FilterPicture(H2BackPicture* picture)
{
    if (H2BackUseVectorForm() && (NoxCpuInfo.featureFlags & NoxCpuAVX2) != 0) {
        VU_H2Deblock_FilterPictureAvx2(picture);
        return;
    }
    if (H2BackUseVectorForm()) {
        VU_H2Deblock_FilterPictureSse41(picture);
        return;
    }
    H2DeblockPictureWalk<H2DeblockScalarFilter>::Run(picture);
}
