// VU_QVMpeg1_DecodeBSlice: B slices, no secondary output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeBSliceEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeBSlice(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeBSlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    // Group 1 writes no secondary output; the two false flags leave out the luma threshold map and
    // the ISO/IEC 13818-2 coefficient rules.
    return QVMpeg1RunSlice<MpegSliceKind::B, 1, false, false>(picture, reader, job);
}
