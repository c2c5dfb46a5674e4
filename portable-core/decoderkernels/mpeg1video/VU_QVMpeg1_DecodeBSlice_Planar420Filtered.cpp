// VU_QVMpeg1_DecodeBSlice_Planar420Filtered: B slices, filtered planar 4:2:0 output. Not decoded yet: every call reports that
// nothing was decoded and touches no record.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"

void VU_QVMpeg1_DecodeBSlice_Planar420FilteredEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeBSlice_Planar420Filtered(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeBSlice_Planar420Filtered(QVMpeg1PictureParams*, QVMpeg1BitReader*, QVMpeg1SliceJob*)
{
    return QVMPEG1_RESULT_NOTHING_DECODED;
}
