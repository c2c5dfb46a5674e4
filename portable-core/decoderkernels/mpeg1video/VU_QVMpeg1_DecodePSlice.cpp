// VU_QVMpeg1_DecodePSlice: P slices, no secondary output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodePSliceEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodePSlice(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodePSlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::A, 1, false, false>(picture, reader, job);
}
