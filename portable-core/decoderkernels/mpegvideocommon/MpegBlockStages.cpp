#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"

void MpegInverseDctScalar(int16_t* block, const MpegIdctOperands& constants)
{
    MpegKernelFormScalar::InverseDct(block, constants);
}

void MpegInverseDct(int16_t* block, const MpegIdctOperands& constants)
{
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0)
        MpegInverseDctSse41(block, constants);
    else
        MpegInverseDctScalar(block, constants);
}

void MpegReconstructBlockScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                ptrdiff_t rowStep)
{
    MpegKernelFormScalar::ReconstructBlock(residual, prediction, destination, rowStep);
}

bool MpegReconstructBlockCheckedScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                       ptrdiff_t rowStep, const int16_t* threshold)
{
    return MpegKernelFormScalar::ReconstructBlockChecked(residual, prediction, destination, rowStep, threshold);
}

void MpegClearBlockScalar(int16_t* block)
{
    MpegKernelFormScalar::ClearBlock(block);
}
