// VU_QVMpeg1_DecodePSlice_Packed422Adaptive: P slices, adaptive packed 4:2:2 output.
#include "portable-core/decoderkernels/mpeg1video/QVMpeg1SliceKernel.h"

void VU_QVMpeg1_DecodePSlice_Packed422AdaptiveEntry(QVMpeg1SliceJob* job)
{
    job->result = VU_QVMpeg1_DecodePSlice_Packed422Adaptive(job->picture, job->reader, job);
}

uint32_t VU_QVMpeg1_DecodePSlice_Packed422Adaptive(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job)
{
    // Group 3 picks the adaptive packed form and runs the slice kernel, whereas the I-slice map
    // kernel of the same form only returns QVMPEG1_RESULT_NOTHING_DECODED.
    return QVMpeg1RunSlice<MpegSliceKind::A, 3, false, false>(picture, reader, job);
}
