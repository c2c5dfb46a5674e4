// VU_QVMpeg1_DecodeISliceMap: I slices recording the luma threshold map, no secondary output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeISliceMapEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeISliceMap(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeISliceMap(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::S, 1, true, false>(picture, reader, job);
}
