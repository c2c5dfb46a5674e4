// VU_QVMpeg1_DecodeBSlice_Packed422Half: B slices, half-size packed 4:2:2 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodeBSlice_Packed422HalfEntry(QVMpeg1SliceJob* job)
{
    // The job supplies its own picture and reader and then receives the result word, so it must be
    // non-null and outlive the call.
    job->result = VU_QVMpeg1_DecodeBSlice_Packed422Half(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeBSlice_Packed422Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::B, 4, false, false>(picture, reader, job);
}
