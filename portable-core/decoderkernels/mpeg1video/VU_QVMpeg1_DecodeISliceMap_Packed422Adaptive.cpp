// VU_QVMpeg1_DecodeISliceMap_Packed422Adaptive: I slices recording the luma threshold map, adaptive packed 4:2:2 output. Not decoded yet: every call reports that
// nothing was decoded and touches no record.
#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"

void VU_QVMpeg1_DecodeISliceMap_Packed422AdaptiveEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeISliceMap_Packed422Adaptive(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeISliceMap_Packed422Adaptive(QVMpeg1PictureParams*, QVMpeg1BitReader*, QVMpeg1SliceJob*)
{
    return QVMPEG1_RESULT_NOTHING_DECODED;
}
