/*
 * Makes the inlined scalar block stages callable by passing each argument straight to
 * MpegKernelFormScalar, and picks the inverse DCT's form at run time. Only that transform is
 * dispatched here; the other functions are fixed to the scalar form. Nothing is kept between
 * calls, so the order is the caller's: clear a prediction, add rows into it, average it if two
 * were added, then reconstruct.
 */
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormScalar.h"

void MpegInverseDctScalar(int16_t* block, const MpegIdctOperands& constants)
{
    MpegKernelFormScalar::inverseDct(block, constants);
}

void MpegInverseDct(int16_t* block, const MpegIdctOperands& constants)
{
    // Tested on each call, before any code built for SSE4.1 is entered.
    if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0)
        MpegInverseDctSse41(block, constants);
    else
        MpegInverseDctScalar(block, constants);
}

void MpegReconstructBlockScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                ptrdiff_t rowStep)
{
    // A null prediction stores the residual alone. The sum wraps to 16 bits before the clamp, so
    // 32767 + 1 becomes -32768 and is stored as 0.
    MpegKernelFormScalar::reconstructBlock(residual, prediction, destination, rowStep);
}

bool MpegReconstructBlockCheckedScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                       ptrdiff_t rowStep, const int16_t* threshold)
{
    // With 255 in every threshold lane, a sum of 300 gives 300 | 255 = 511, which differs from
    // 255, so the answer is true; the byte is still stored, as 255.
    return MpegKernelFormScalar::ReconstructBlockChecked(residual, prediction, destination, rowStep, threshold);
}

void MpegClearBlockScalar(int16_t* block)
{
    MpegKernelFormScalar::ClearBlock(block);
}

void MpegPredictRowsScalar(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below, uint32_t mode,
                          int16_t* prediction, int rows, int predStep)
{
    // Leaves accumulate at its default of true, so the prediction rows must already hold zeros or
    // an earlier prediction.
    MpegKernelFormScalar::PredictRows(source, lineStep, below, mode, prediction, rows, predStep);
}

void MpegAveragePredictionScalar(int16_t* prediction)
{
    MpegKernelFormScalar::AveragePrediction(prediction);
}

bool MpegDetailTestScalar(const int16_t* residual, const int16_t* prediction, const float* ratios)
{
    return MpegKernelFormScalar::DetailTest(residual, prediction, ratios);
}

void MpegPackUyvyScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr)
{
    MpegKernelFormScalar::PackUyvy(out, y, cb, cr);
}

void MpegPackUyvyHalfWidthScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr)
{
    MpegKernelFormScalar::PackUyvyHalfWidth(out, y, cb, cr);
}

void MpegHalveRowsScalar(uint8_t* out, const uint8_t* line0, const uint8_t* line1, int count)
{
    MpegKernelFormScalar::HalveRows(out, line0, line1, count);
}

void MpegFilterRowScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int count)
{
    // The outer lines are averaged first, so b weighs half: 10, 20, 11 give avg(10, 11) = 11, then
    // avg(11, 20) = 16.
    MpegKernelFormScalar::FilterRow(out, a, b, c, count);
}
