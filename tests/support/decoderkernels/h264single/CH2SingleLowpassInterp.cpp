/*
 * Adapts the back end's four-argument prediction kernels to the three-argument function type of
 * the single-pass kernels. Each kernel is the template argument of its own Call instance, so the
 * two constant tables hold ordinary function pointers and carry no state. The accessors return the
 * tables themselves, and callers pick a kernel by index alone, which makes the order of the
 * entries part of the interface.
 */
#include "tests/support/decoderkernels/h264single/CH2SingleLowpassInterp.h"

#include "portable-core/decoderkernels/h264back/H2_LOWPASSPRED.h"

namespace {

// The back end's kernels take a fourth argument, which they ignore.
template <H2BackPredFn Kernel>
uint8_t* Call(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    return Kernel(dst, block, stride, 0);
}

// The index is x + 4 * y, plus 16 for the edge form: X3Y2 is entry 3 + 8 = 11 and X3Y2_Edge is
// entry 27.
constexpr H2InterpFunction kLuma[32] = {
    Call<VU_H2Lowpass_Luma_X0Y0>,      Call<VU_H2Lowpass_Luma_X1Y0>,      Call<VU_H2Lowpass_Luma_X2Y0>,
    Call<VU_H2Lowpass_Luma_X3Y0>,      Call<VU_H2Lowpass_Luma_X0Y1>,      Call<VU_H2Lowpass_Luma_X1Y1>,
    Call<VU_H2Lowpass_Luma_X2Y1>,      Call<VU_H2Lowpass_Luma_X3Y1>,      Call<VU_H2Lowpass_Luma_X0Y2>,
    Call<VU_H2Lowpass_Luma_X1Y2>,      Call<VU_H2Lowpass_Luma_X2Y2>,      Call<VU_H2Lowpass_Luma_X3Y2>,
    Call<VU_H2Lowpass_Luma_X0Y3>,      Call<VU_H2Lowpass_Luma_X1Y3>,      Call<VU_H2Lowpass_Luma_X2Y3>,
    Call<VU_H2Lowpass_Luma_X3Y3>,      Call<VU_H2Lowpass_Luma_X0Y0_Edge>, Call<VU_H2Lowpass_Luma_X1Y0_Edge>,
    Call<VU_H2Lowpass_Luma_X2Y0_Edge>, Call<VU_H2Lowpass_Luma_X3Y0_Edge>, Call<VU_H2Lowpass_Luma_X0Y1_Edge>,
    Call<VU_H2Lowpass_Luma_X1Y1_Edge>, Call<VU_H2Lowpass_Luma_X2Y1_Edge>, Call<VU_H2Lowpass_Luma_X3Y1_Edge>,
    Call<VU_H2Lowpass_Luma_X0Y2_Edge>, Call<VU_H2Lowpass_Luma_X1Y2_Edge>, Call<VU_H2Lowpass_Luma_X2Y2_Edge>,
    Call<VU_H2Lowpass_Luma_X3Y2_Edge>, Call<VU_H2Lowpass_Luma_X0Y3_Edge>, Call<VU_H2Lowpass_Luma_X1Y3_Edge>,
    Call<VU_H2Lowpass_Luma_X2Y3_Edge>, Call<VU_H2Lowpass_Luma_X3Y3_Edge>,
};

// Bit 0 adds H, bit 1 adds V and bit 2 selects the edge form, so HV_Edge is entry 7.
constexpr H2InterpFunction kChroma[8] = {
    Call<VU_H2Lowpass_Chroma_Copy>,      Call<VU_H2Lowpass_Chroma_H>,      Call<VU_H2Lowpass_Chroma_V>,
    Call<VU_H2Lowpass_Chroma_HV>,        Call<VU_H2Lowpass_Chroma_Copy_Edge>, Call<VU_H2Lowpass_Chroma_H_Edge>,
    Call<VU_H2Lowpass_Chroma_V_Edge>,    Call<VU_H2Lowpass_Chroma_HV_Edge>,
};

}  // namespace

const H2InterpFunction* CH2SingleLowpassInterp::Luma() { return kLuma; }

const H2InterpFunction* CH2SingleLowpassInterp::Chroma() { return kChroma; }
