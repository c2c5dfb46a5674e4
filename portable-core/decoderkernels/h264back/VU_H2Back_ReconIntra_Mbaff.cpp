// VU_H2Back_ReconIntra_Mbaff and its wrapper: the macroblock loop over MBAFF pairs.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include "portable-core/decoderkernels/h264back/H2BackIntraStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

// Runs the intra step over MBAFF pairs, choosing the SSE4.1 or the scalar form on each call; the
// wrapper copies the returned stop address into the parameter block.
int32_t VU_H2Back_ReconIntra_Mbaff(H2BackParams* params)
{
    if (H2BackUseVectorForm())
        return VU_H2Back_ReconIntra_MbaffSse41(params);
    // The SSE4.1 form uses this same step template with H2Sse41Ops, so a change to the step
    // reaches both.
    H2BackIntraStep<H2ScalarOps> step;
    return H2BackRunMacroblocks<true>(params, step);
}

int32_t VU_H2Back_ReconIntra_MbaffEntry(H2BackParams* params)
{
    const int32_t result = VU_H2Back_ReconIntra_Mbaff(params);
    params->stopMbAddr = result;
    return result;
}
