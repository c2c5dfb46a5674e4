// VU_QVMpeg1_DecodeISlice_Mpeg2: I slices under the coefficient rules and concealment vectors of ISO/IEC 13818-2, no secondary output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeISlice_Mpeg2Entry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeISlice_Mpeg2(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeISlice_Mpeg2(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::S, 1, false, true>(picture, reader, job);
}
