// VU_H2Back_ReconIntra and its wrapper: the macroblock loop over one frame or field.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include "portable-core/decoderkernels/h264back/H2BackIntraStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

// Reconstructs the intra macroblocks of one frame or field, in the SSE4.1 form or with the scalar
// step, and lets the wrapper publish the loop's result.
int32_t VU_H2Back_ReconIntra(H2BackParams* params)
{
    if (H2BackUseVectorForm())
        return VU_H2Back_ReconIntraSse41(params);
    H2BackIntraStep<H2ScalarOps> step;
    // False selects the walk over single macroblocks; the MBAFF kernels pass true.
    return H2BackRunMacroblocks<false>(params, step);
}

int32_t VU_H2Back_ReconIntraEntry(H2BackParams* params)
{
    const int32_t result = VU_H2Back_ReconIntra(params);
    // Stored after the loop returns, so the field holds this call's stop address.
    params->stopMbAddr = result;
    return result;
}
