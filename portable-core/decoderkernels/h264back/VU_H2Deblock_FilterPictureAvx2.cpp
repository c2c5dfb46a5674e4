// The AVX2 form of VU_H2Deblock_FilterPicture.
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264back/H2DeblockAvx2Filter.h"
#include "portable-core/decoderkernels/h264back/H2DeblockPictureWalk.h"

// Walks the picture with the AVX2 edge filter; the caller must have confirmed AVX2, since nothing
// here tests it.
void VU_H2Deblock_FilterPictureAvx2(H2BackPicture* picture)
{
    H2DeblockPictureWalk<H2DeblockAvx2Filter>::Run(picture);
}
