// VU_QVMpeg1_DecodeBSlice_Planar420Half: B slices, half-size planar 4:2:0 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

// The void entry hands its result back through job->result, stored once the kernel returns; the
// kernel also gets the whole job as its third argument.
void VU_QVMpeg1_DecodeBSlice_Planar420HalfEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodeBSlice_Planar420Half(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodeBSlice_Planar420Half(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    return QVMpeg1RunSlice<MpegSliceKind::B, 7, false, false>(picture, reader, job);
}
