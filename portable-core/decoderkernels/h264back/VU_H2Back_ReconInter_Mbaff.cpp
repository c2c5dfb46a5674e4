// VU_H2Back_ReconInter_Mbaff and its wrapper: the macroblock loop over MBAFF pairs, consuming motion records.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include "portable-core/decoderkernels/h264back/H2BackInterScalarOps.h"
#include "portable-core/decoderkernels/h264back/H2BackInterStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264common/H2ScalarOps.h"

// Runs the MBAFF-pair macroblock loop in its SSE4.1 form when H2BackUseVectorForm() allows it,
// else with the scalar inter step; the wrapper also records the address at which the loop stopped.
int32_t VU_H2Back_ReconInter_Mbaff(H2BackParams* params)
{
    if (H2BackUseVectorForm())
        return VU_H2Back_ReconInter_MbaffSse41(params);
    H2BackInterStep<H2ScalarOps, H2BackInterScalarOps, false> step;
    // The step does the per-macroblock work, while the true argument makes the loop walk pairs.
    return H2BackRunMacroblocks<true>(params, step);
}

int32_t VU_H2Back_ReconInter_MbaffEntry(H2BackParams* params)
{
    const int32_t result = VU_H2Back_ReconInter_Mbaff(params);
    // A direct caller of the kernel gets this address only as the return value.
    params->stopMbAddr = result;
    return result;
}
