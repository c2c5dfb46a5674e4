// The SSE4.1 block stages (this source alone is built for SSE4.1).
#include "portable-core/decoderkernels/mpegvideocommon/MpegBlockStages.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegKernelFormSse41.h"

// Makes no feature test itself: MpegInverseDct does that for this function, while callers of the
// others below must do it themselves.
void MpegInverseDctSse41(int16_t* block, const MpegIdctOperands& constants)
{
    MpegKernelFormSse41::inverseDct(block, constants);
}

void MpegReconstructBlockSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                               ptrdiff_t rowStep)
{
    MpegKernelFormSse41::reconstructBlock(residual, prediction, destination, rowStep);
}

bool MpegReconstructBlockCheckedSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                      ptrdiff_t rowStep, const int16_t* threshold)
{
    // The threshold lanes must be equal, as in the scalar form: 255 in the first and 511 in
    // another would OR to 511 and answer true for any block.
    return MpegKernelFormSse41::ReconstructBlockChecked(residual, prediction, destination, rowStep, threshold);
}

void MpegClearBlockSse41(int16_t* block)
{
    MpegKernelFormSse41::ClearBlock(block);
}

void MpegPredictRowsSse41(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below, uint32_t mode,
                          int16_t* prediction, int rows, int predStep)
{
    // In the scalar form that this must match, mode 7 rounds once over four samples: 1, 2, 3, 4
    // give (10 + 2) >> 2 = 3.
    MpegKernelFormSse41::PredictRows(source, lineStep, below, mode, prediction, rows, predStep);
}

void MpegAveragePredictionSse41(int16_t* prediction)
{
    MpegKernelFormSse41::AveragePrediction(prediction);
}

bool MpegDetailTestSse41(const int16_t* residual, const int16_t* prediction, const float* ratios)
{
    // The prediction may not be null here, unlike in the store. The scalar comparison is strict,
    // so a flat block, with both sides 0, answers false.
    return MpegKernelFormSse41::DetailTest(residual, prediction, ratios);
}

void MpegPackUyvySse41(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr)
{
    MpegKernelFormSse41::PackUyvy(out, y, cb, cr);
}

void MpegPackUyvyHalfWidthSse41(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr)
{
    MpegKernelFormSse41::PackUyvyHalfWidth(out, y, cb, cr);
}

void MpegHalveRowsSse41(uint8_t* out, const uint8_t* line0, const uint8_t* line1, int count)
{
    // Each line supplies 2 x count samples. Rounding up twice is part of the result: one 1 among
    // four samples gives 1, where a single rounded mean would give 0.
    MpegKernelFormSse41::HalveRows(out, line0, line1, count);
}

void MpegFilterRowSse41(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int count)
{
    MpegKernelFormSse41::FilterRow(out, a, b, c, count);
}
