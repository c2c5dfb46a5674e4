// VU_H2Back_ReconInterAvg_Mbaff and its wrapper: the macroblock loop over MBAFF pairs, consuming motion records.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackPendingStep.h"

int32_t VU_H2Back_ReconInterAvg_Mbaff(H2BackParams* params)
{
    H2BackPendingStep<true> step;
    return H2BackRunMacroblocks<true>(params, step);
}

int32_t VU_H2Back_ReconInterAvg_MbaffEntry(H2BackParams* params)
{
    const int32_t result = VU_H2Back_ReconInterAvg_Mbaff(params);
    params->stopMbAddr = result;
    return result;
}
