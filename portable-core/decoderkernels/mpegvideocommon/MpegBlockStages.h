#pragma once

#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

#include <cstddef>
#include <cstdint>

// The block stages of the slice core as callable functions, for tests and
// benchmarks: the same code the kernels inline. The Sse41 forms may run only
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
