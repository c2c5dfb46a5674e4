// VU_QVMpeg1_DecodePSlice: P slices, no secondary output. Not decoded yet: every call reports that
// nothing was decoded and touches no record.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"

void VU_QVMpeg1_DecodePSliceEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodePSlice(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodePSlice(QVMpeg1PictureParams*, QVMpeg1BitReader*, QVMpeg1SliceJob*)
{
    return QVMPEG1_RESULT_NOTHING_DECODED;
}
