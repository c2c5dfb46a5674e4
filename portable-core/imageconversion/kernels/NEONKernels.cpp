// The registry's Arm entries. No Arm form can run on this processor family,
// so each reports that it cannot run here and touches no pixel.
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"

namespace {

void Unavailable(QVKernelContext* context) { context->mStatus = kQVStatusUnavailable; }

}  // namespace

void NEON_420Planar_RGB565(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGB565_Deint(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGB565_OneFourth(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGB565_HalfHeight(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGBA(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGBA_OneFourth(QVKernelContext* context) { Unavailable(context); }
void NEON_420Planar_RGBA_HalfHeight(QVKernelContext* context) { Unavailable(context); }
