// VU_QVMpeg1_DecodePSlice_Planar420: P slices, planar 4:2:0 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

// Unpacks picture and reader from the job for the kernel, whose returned word lands in job->result
// because the entry itself returns void.
void VU_QVMpeg1_DecodePSlice_Planar420Entry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodePSlice_Planar420(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodePSlice_Planar420(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::A, 5, false, false>(picture, reader, job);
}
