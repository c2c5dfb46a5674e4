#pragma once

#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>

// The interpolation unit's kernels by set (plain, edge, byte-wise edge) and
// index. The back end's function tables hold the plain set, then the edge
// set: the first two rows of each, one after the other.
inline constexpr int kH2LowpassSetCount = 3;
inline constexpr const char* kH2LowpassSetNames[kH2LowpassSetCount] = {"plain", "edge", "byte-wise edge"};

inline constexpr H2BackPredFn kH2LowpassLuma[kH2LowpassSetCount][16] = {
    {
        VU_H2Lowpass_Luma_X0Y0, VU_H2Lowpass_Luma_X1Y0, VU_H2Lowpass_Luma_X2Y0, VU_H2Lowpass_Luma_X3Y0,
        VU_H2Lowpass_Luma_X0Y1, VU_H2Lowpass_Luma_X1Y1, VU_H2Lowpass_Luma_X2Y1, VU_H2Lowpass_Luma_X3Y1,
        VU_H2Lowpass_Luma_X0Y2, VU_H2Lowpass_Luma_X1Y2, VU_H2Lowpass_Luma_X2Y2, VU_H2Lowpass_Luma_X3Y2,
        VU_H2Lowpass_Luma_X0Y3, VU_H2Lowpass_Luma_X1Y3, VU_H2Lowpass_Luma_X2Y3, VU_H2Lowpass_Luma_X3Y3,
    },
    {
        VU_H2Lowpass_Luma_X0Y0_Edge, VU_H2Lowpass_Luma_X1Y0_Edge, VU_H2Lowpass_Luma_X2Y0_Edge, VU_H2Lowpass_Luma_X3Y0_Edge,
        VU_H2Lowpass_Luma_X0Y1_Edge, VU_H2Lowpass_Luma_X1Y1_Edge, VU_H2Lowpass_Luma_X2Y1_Edge, VU_H2Lowpass_Luma_X3Y1_Edge,
        VU_H2Lowpass_Luma_X0Y2_Edge, VU_H2Lowpass_Luma_X1Y2_Edge, VU_H2Lowpass_Luma_X2Y2_Edge, VU_H2Lowpass_Luma_X3Y2_Edge,
        VU_H2Lowpass_Luma_X0Y3_Edge, VU_H2Lowpass_Luma_X1Y3_Edge, VU_H2Lowpass_Luma_X2Y3_Edge, VU_H2Lowpass_Luma_X3Y3_Edge,
    },
    {
        VU_H2Lowpass_Luma_X0Y0_EdgeBytewise, VU_H2Lowpass_Luma_X1Y0_EdgeBytewise, VU_H2Lowpass_Luma_X2Y0_EdgeBytewise, VU_H2Lowpass_Luma_X3Y0_EdgeBytewise,
        VU_H2Lowpass_Luma_X0Y1_EdgeBytewise, VU_H2Lowpass_Luma_X1Y1_EdgeBytewise, VU_H2Lowpass_Luma_X2Y1_EdgeBytewise, VU_H2Lowpass_Luma_X3Y1_EdgeBytewise,
        VU_H2Lowpass_Luma_X0Y2_EdgeBytewise, VU_H2Lowpass_Luma_X1Y2_EdgeBytewise, VU_H2Lowpass_Luma_X2Y2_EdgeBytewise, VU_H2Lowpass_Luma_X3Y2_EdgeBytewise,
        VU_H2Lowpass_Luma_X0Y3_EdgeBytewise, VU_H2Lowpass_Luma_X1Y3_EdgeBytewise, VU_H2Lowpass_Luma_X2Y3_EdgeBytewise, VU_H2Lowpass_Luma_X3Y3_EdgeBytewise,
    },
};

inline constexpr H2BackPredFn kH2LowpassChroma[kH2LowpassSetCount][4] = {
    {VU_H2Lowpass_Chroma_Copy, VU_H2Lowpass_Chroma_H, VU_H2Lowpass_Chroma_V, VU_H2Lowpass_Chroma_HV,},
    {VU_H2Lowpass_Chroma_Copy_Edge, VU_H2Lowpass_Chroma_H_Edge, VU_H2Lowpass_Chroma_V_Edge, VU_H2Lowpass_Chroma_HV_Edge,},
    {VU_H2Lowpass_Chroma_Copy_EdgeBytewise, VU_H2Lowpass_Chroma_H_EdgeBytewise, VU_H2Lowpass_Chroma_V_EdgeBytewise, VU_H2Lowpass_Chroma_HV_EdgeBytewise,},
};

// The same kernels in the single-pass kernels' interpolation tables (which
// pass no index; the unit ignores it).
void H2InstallLowpassInterpolation(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32]);
