// VU_QVMpeg1_DecodeISliceMap_Packed422: I slices recording the luma threshold map, full-size packed 4:2:2 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeISliceMap_Packed422Entry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeISliceMap_Packed422(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeISliceMap_Packed422(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::S, 2, true, false>(picture, reader, job);
}
