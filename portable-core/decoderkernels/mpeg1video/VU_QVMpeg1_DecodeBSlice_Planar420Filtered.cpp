// VU_QVMpeg1_DecodeBSlice_Planar420Filtered: B slices, vertically filtered planar 4:2:0 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeBSlice_Planar420Filtered(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeBSlice_Planar420Filtered(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    // Group 6 selects the filtered planar form, against 5 for plain planar and 7 for half size;
    // the first false means no luma threshold map is recorded.
    return QVMpeg1RunSlice<MpegSliceKind::B, 6, false, false>(picture, reader, job);
}
