/*
 * Pairs feature masks with the kernels they unlock, so that one program can choose between scalar,
 * SSE and AVX2 code at run time. Control comes from a public kernel, which checks the feature word
 * against a mask and goes on to one form with the same dst, record and stride. The forms are only
 * declared here: a body in this header would be built with the includer's instruction set. They
 * have C++ linkage, so a definition whose parameters differ from these is another function and
 * leaves the call unresolved at link time.
 */
#pragma once

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"
#include "portable-core/decoderkernels/h264common/H2BackRecords.h"

#include <cstdint>

// The vector forms of the interpolation kernels and of the transform, each
// in its own file built for its instruction set; the kernels of
// H2_LOWPASSPRED.h call them when the feature word has what they need.
inline constexpr uint32_t kH2LowpassLumaVectorFeatures = NoxCpuSSSE3 | NoxCpuSSE41;
// The AVX2 forms need the SSE4.1 form's features as well: a feature word
// without those asks for the scalar reference.
inline constexpr uint32_t kH2LowpassLumaAvx2Features = kH2LowpassLumaVectorFeatures | NoxCpuAVX | NoxCpuAVX2;
// SSE4.1 is not asked for, so a CPU with SSSE3 alone can run the chroma forms while luma stays
// scalar. A mask of several flags has to be tested as (features & mask) == mask; a plain non-zero
// test would accept a CPU that has just one of them.
inline constexpr uint32_t kH2LowpassChromaVectorFeatures = NoxCpuSSSE3;
// This mask contains the SSSE3 one, so a CPU that passes it passes the other too. The AVX2 test
// therefore has to come first, or the AVX2 forms would never be reached.
inline constexpr uint32_t kH2LowpassChromaAvx2Features = kH2LowpassChromaVectorFeatures | NoxCpuAVX | NoxCpuAVX2;
// Equal to the chroma mask but a separate constant: if the transform form takes up a later
// instruction set, only this one has to grow, and the AVX2 mask built from it follows.
inline constexpr uint32_t kH2LowpassTransformVectorFeatures = NoxCpuSSSE3;
// SSE4.1 is not among these flags, so the form behind this mask cannot count on it having been
// tested.
inline constexpr uint32_t kH2LowpassTransformAvx2Features = kH2LowpassTransformVectorFeatures | NoxCpuAVX | NoxCpuAVX2;

// The forms lack the index argument of the public kernels, so their addresses do not fit a table
// of those; calling one through a cast pointer would be undefined. X0Y0 is the whole-sample
// position, where H.264 copies the reference unfiltered.
uint8_t* VU_H2Lowpass_Luma_X0Y0Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// At this quarter position H.264 averages the whole sample on the left with the half sample of
// X2Y0, rounding up: 100 and 103 give (100 + 103 + 1) >> 1 = 102. X3Y0 takes the whole sample on
// the right instead.
uint8_t* VU_H2Lowpass_Luma_X1Y0Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The half sample weighs six neighbours by 1, -5, 20, 20, -5, 1, then adds 16, shifts right by 5
// and clamps. The samples 0, 0, 255, 255, 0, 0 sum to 10200, which gives 319 and must end as 255,
// not wrap. Eight outputs in a row draw on 13 samples, two before and three after.
uint8_t* VU_H2Lowpass_Luma_X2Y0Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The diagonal quarter positions average one horizontal and one vertical half sample, so they do
// not need the centre value of X2Y2. X1Y1 uses the half samples above and to the left; X3Y1 swaps
// left for right, X1Y3 above for below, and X3Y3 both.
uint8_t* VU_H2Lowpass_Luma_X1Y1Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y1Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The centre position filters in both directions. The unrounded sums of the first pass lie in
// -2550..10710 and fit 16 bits, but the second pass can reach 475320 and needs wider arithmetic to
// stay exact. Rounding belongs at the end, as + 512 and >> 10; rounding between the passes would
// change results.
uint8_t* VU_H2Lowpass_Luma_X2Y2Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3Sse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// H.264 blends four chroma neighbours by eighth-sample fractions; with both fractions 0 the blend
// is the sample itself, hence a copy.
uint8_t* VU_H2Lowpass_Chroma_CopySsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// Without a vertical fraction the blend shrinks to ((8 - x) * a + x * b + 4) >> 3 with no change
// in the result: x = 3, a = 80, b = 120 gives 764 >> 3 = 95.
uint8_t* VU_H2Lowpass_Chroma_HSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_VSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// With both fractions in play the weights sum to 64, so the largest sum before the shift is 64 *
// 255 + 32 = 16352, which still fits a signed 16-bit lane.
uint8_t* VU_H2Lowpass_Chroma_HVSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The edge set has the same 20 kernels in the same order. Its forms have the type of the plain
// ones, so the compiler does not notice if a public kernel calls the form of another set.
uint8_t* VU_H2Lowpass_Luma_X0Y0_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y0_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y0_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y1_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y1_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3_EdgeSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// From here the suffix is Ssse3 again: these four go with the chroma mask, not the luma one.
uint8_t* VU_H2Lowpass_Chroma_Copy_EdgeSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_H_EdgeSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_V_EdgeSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// With this third set there are 60 SSE forms, one for each public interpolation kernel.
uint8_t* VU_H2Lowpass_Luma_X0Y0_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y0_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y0_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y1_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y1_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3_EdgeBytewiseSse41(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_Copy_EdgeBytewiseSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_H_EdgeBytewiseSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_V_EdgeBytewiseSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeBytewiseSsse3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The AVX2 forms are grouped by position, each as plain, edge and byte-wise edge, and the
// positions are not in index order: X3Y0 stands before X2Y0. A table filled by copying this list
// would pair fractions with the wrong kernels.
uint8_t* VU_H2Lowpass_Luma_X0Y0Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y0_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y0_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y0Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y0_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y0_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y0_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y0Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y0_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y0_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y1Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y1_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y1_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y1_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y2_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X0Y3_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y3_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y3_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// The five positions from here to X2Y3 are the ones that need the centre value: X2Y2 is that
// value, and the other four average it with the nearest half sample above, left, right or below.
uint8_t* VU_H2Lowpass_Luma_X2Y1Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y1_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y1_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X1Y2_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y2Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X3Y2_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3Avx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Luma_X2Y3_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// These go with kH2LowpassChromaAvx2Features, which, unlike the mask for the luma forms above,
// does not include SSE4.1.
uint8_t* VU_H2Lowpass_Chroma_CopyAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_Copy_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_Copy_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_H_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_H_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_VAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_V_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_V_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HVAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeBytewiseAvx2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride);
// Both arrays must be 16-byte aligned, since the aligned loads and stores of
// H2LowpassTransformSsse3 fault otherwise. That function loads all eight rows before it stores the
// first, which is what lets the two arrays be the same.
void VU_H2Lowpass_InverseTransform8x8Ssse3(const H2LowpassTransformParams* params);
// The parameters promise 16-byte alignment only, so a 32-byte access here has to be an unaligned
// one. In-place use has to keep working too, so no row may be written while input is still unread.
void VU_H2Lowpass_InverseTransform8x8Avx2(const H2LowpassTransformParams* params);
