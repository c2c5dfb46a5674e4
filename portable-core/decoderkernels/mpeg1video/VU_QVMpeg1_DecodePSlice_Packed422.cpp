// VU_QVMpeg1_DecodePSlice_Packed422: P slices, full-size packed 4:2:2 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodePSlice_Packed422Entry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodePSlice_Packed422(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodePSlice_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    // Group 2 is the full-size packed form; the adaptive and half-size packed kernels pass 3 and 4
    // in the same place.
    return QVMpeg1RunSlice<MpegSliceKind::A, 2, false, false>(picture, reader, job);
}
