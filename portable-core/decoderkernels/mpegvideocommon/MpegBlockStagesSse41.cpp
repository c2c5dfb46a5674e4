// The SSE4.1 block stages (this source alone is built for SSE4.1).
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormSse41.h"

void MpegInverseDctSse41(int16_t* block, const MpegIdctOperands& constants)
{
    MpegKernelFormSse41::InverseDct(block, constants);
}

void MpegReconstructBlockSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                               ptrdiff_t rowStep)
{
    MpegKernelFormSse41::ReconstructBlock(residual, prediction, destination, rowStep);
}

bool MpegReconstructBlockCheckedSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                      ptrdiff_t rowStep, const int16_t* threshold)
{
    return MpegKernelFormSse41::ReconstructBlockChecked(residual, prediction, destination, rowStep, threshold);
}

void MpegClearBlockSse41(int16_t* block)
{
    MpegKernelFormSse41::ClearBlock(block);
}
