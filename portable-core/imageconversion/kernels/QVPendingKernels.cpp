// Placeholders for the kernels whose families are not built yet: each
// reports that it cannot run (the converter then answers 0) and touches no
// pixel. A family's own file replaces its names here when it is built.
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"

namespace {

void Unavailable(QVKernelContext* context) { context->mStatus = kQVStatusUnavailable; }

}  // namespace

void VU_Identity8_Rotate(QVKernelContext* context) { Unavailable(context); }

