#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstddef>
#include <cstdint>

// The block, prediction and window stages of the slice core as callable
// functions, for tests and benchmarks: the same code the kernels inline. The Sse41 forms may run only
// where the feature word has SSE4.1; the unsuffixed ones pick their form per
// call from it.

void MpegInverseDctScalar(int16_t* block, const MpegIdctOperands& constants);
void MpegInverseDctSse41(int16_t* block, const MpegIdctOperands& constants);
void MpegInverseDct(int16_t* block, const MpegIdctOperands& constants);

void MpegReconstructBlockScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                ptrdiff_t rowStep);
void MpegReconstructBlockSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                               ptrdiff_t rowStep);

// The store with the luma overflow check: true when a sum exceeded the threshold.
bool MpegReconstructBlockCheckedScalar(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                       ptrdiff_t rowStep, const int16_t* threshold);
bool MpegReconstructBlockCheckedSse41(const int16_t* residual, const int16_t* prediction, uint8_t* destination,
                                      ptrdiff_t rowStep, const int16_t* threshold);

void MpegClearBlockScalar(int16_t* block);
void MpegClearBlockSse41(int16_t* block);

// Prediction rows: rows of eight samples of mode 4-7 added into prediction rows predStep apart.
void MpegPredictRowsScalar(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below, uint32_t mode,
                           int16_t* prediction, int rows, int predStep);
void MpegPredictRowsSse41(const uint8_t* source, ptrdiff_t lineStep, ptrdiff_t below, uint32_t mode,
                          int16_t* prediction, int rows, int predStep);
void MpegAveragePredictionScalar(int16_t* prediction);
void MpegAveragePredictionSse41(int16_t* prediction);

// The detail test of the filtered packed window.
bool MpegDetailTestScalar(const int16_t* residual, const int16_t* prediction, const float* ratios);
bool MpegDetailTestSse41(const int16_t* residual, const int16_t* prediction, const float* ratios);

// Window conversions: 16 packed bytes; 16 packed bytes at half width; a halved line; a filtered line.
void MpegPackUyvyScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr);
void MpegPackUyvySse41(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr);
void MpegPackUyvyHalfWidthScalar(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr);
void MpegPackUyvyHalfWidthSse41(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr);
void MpegHalveRowsScalar(uint8_t* out, const uint8_t* line0, const uint8_t* line1, int count);
void MpegHalveRowsSse41(uint8_t* out, const uint8_t* line0, const uint8_t* line1, int count);
void MpegFilterRowScalar(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int count);
void MpegFilterRowSse41(uint8_t* out, const uint8_t* a, const uint8_t* b, const uint8_t* c, int count);
