/*
 * Declares the C-callable surface of the interpolation unit. A caller picks a kernel by set and
 * fraction, gives it a destination and a motion record, and can chain blocks by passing the
 * returned pointer on as the next dst. The interpolation kernels share one signature, so a single
 * function table can hold them. The choice between scalar and vector code is made behind these
 * names, so the caller tests no CPU features. The transform stands apart from that chain and gets
 * its buffers through a small struct.
 */
#pragma once

#include "portable-core/decoderkernels/h264back/H2LowpassTransformParams.h"
#include "portable-core/decoderkernels/h264common/H2BackParams.h"

#include <cstdint>

// The interpolation unit of the H.264 back end: 60 kernels of the form the
// back end's function tables hold (plain set, edge set, byte-wise edge set;
// each 16 luma positions, index xFrac + 4 yFrac, then 4 chroma kernels), the
// layout signature and the 8x8 inverse transform. Each kernel writes its
// block's rows, 8 bytes each, at dst (chroma: Cb at dst, Cr at dst + 256) and
// returns dst advanced by 8 bytes a row; the fourth argument is ignored.
extern "C" {
// The array must have room for 21 values, 84 bytes; its size is not passed, so the function cannot
// notice a shorter one.
void VU_H2Lowpass_GetLayoutSignature(uint32_t* out);  // 21 values: 20, then the layout list

// A block of 8 rows fills 64 bytes, so the call returns dst + 64, where the next block can start.
// Under C linkage the name alone identifies a function, which is why set and position are spelled
// out in it instead of being overloads.
uint8_t* VU_H2Lowpass_Luma_X0Y0(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y0(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y0(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y0(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y1(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y1(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
// The index is 2 + 4 * 1 = 6, and this is the seventh luma kernel of its set. The declarations
// keep index order, so a table can be checked against them line by line.
uint8_t* VU_H2Lowpass_Luma_X2Y1(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y1(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y2(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y3(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
// The chroma kernels follow the luma ones, at 16 to 19 within a set. Cb can take 32 rows of 8
// bytes before it would run into Cr at dst + 256. Passing the returned pointer on moves both
// planes together: after 4 rows the next call writes Cb at dst + 32 and Cr at dst + 288.
uint8_t* VU_H2Lowpass_Chroma_Copy(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_H(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_V(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_HV(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);

// Counted through all the kernels from 0, the edge set starts at 20, so a kernel lies 20 after its
// plain counterpart: X1Y2_Edge is 20 + 1 + 4 * 2 = 29.
uint8_t* VU_H2Lowpass_Luma_X0Y0_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y0_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y0_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y0_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y1_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y1_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y1_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y1_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y2_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y2_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y2_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y2_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y3_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y3_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y3_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y3_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
// These are 36 to 39 in that count, and the Cr offset of 256 bytes holds for them as well.
uint8_t* VU_H2Lowpass_Chroma_Copy_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_H_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_V_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_HV_Edge(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);

// The byte-wise edge set starts at 40 and ends with Chroma_HV_EdgeBytewise at 59. Since the
// signature is the same, changing the set changes only which pointer is called, not the arguments.
uint8_t* VU_H2Lowpass_Luma_X0Y0_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y0_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y0_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y0_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y1_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y1_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y1_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y1_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y2_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y2_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y2_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y2_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X0Y3_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X1Y3_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X2Y3_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Luma_X3Y3_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_Copy_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_H_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_V_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);
uint8_t* VU_H2Lowpass_Chroma_HV_EdgeBytewise(uint8_t* dst, const H2BackMotionRecord* record, int32_t stride, uint32_t index);

// Nothing is returned, so a bad pointer or misaligned array cannot be reported. A block whose only
// coefficient is a first one of 64 yields 64 in all 64 places: the first row spreads it over the
// columns, and each column then spreads it downwards. Scaling down and adding to the prediction
// are left to the caller.
void VU_H2Lowpass_InverseTransform8x8(const H2LowpassTransformParams* params);
}

// The build tag the unit carries; nothing reads it.
extern const char kH2LowpassBuildTag[];
