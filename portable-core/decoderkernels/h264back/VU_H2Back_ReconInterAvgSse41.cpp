// The SSE4.1 form of VU_H2Back_ReconInterAvg.
#include "portable-core/decoderkernels/h264back/H2BackInterSse41Ops.h"
#include "portable-core/decoderkernels/h264back/H2BackInterStep.h"
#include "portable-core/decoderkernels/h264back/H2BackMacroblockLoop.h"
#include "portable-core/decoderkernels/h264back/H2BackVectorForms.h"
#include "portable-core/decoderkernels/h264common/H2Sse41Ops.h"

int32_t VU_H2Back_ReconInterAvgSse41(H2BackParams* params)
{
    // The step is a local object, so its own state starts anew with each call.
    H2BackInterStep<H2Sse41Ops, H2BackInterSse41Ops, true> step;
    // The loop drives the step over the macroblocks, and its result is returned unchanged.
    return H2BackRunMacroblocks<false>(params, step);
}
