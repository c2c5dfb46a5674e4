// The SSE4.1 form of VU_H2Back_ReconIntra_Mbaff.
#include "portable-core/decoderkernels/h264back/H2BackIntraStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264common/H2Sse41Ops.h"

// Runs the pair loop with the SSE4.1 operations plugged into the shared intra step. It makes no
// processor check, leaving that to VU_H2Back_ReconIntra_Mbaff.
int32_t VU_H2Back_ReconIntra_MbaffSse41(H2BackParams* params)
{
    H2BackIntraStep<H2Sse41Ops> step;
    return H2BackRunMacroblocks<true>(params, step);
}
