// VU_H2Deblock_FilterPicture: the in-loop deblocking filter of one picture
// structure.
#include "portable-core/decoderkernels/h264back/H2_DEBLOCK.h"

#include "portable-core/decoderkernels/h264back/H2DeblockPictureWalk.h"
#include "portable-core/decoderkernels/h264back/H2DeblockScalarFilter.h"

void VU_H2Deblock_FilterPicture(H2BackPicture* picture)
{
    H2DeblockPictureWalk<H2DeblockScalarFilter>::Run(picture);
}
