// VU_QVMpeg1_DecodeISlice: I slices, no secondary output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeISliceEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeISlice(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeISlice(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::S, 1, false, false>(picture, reader, job);
}
