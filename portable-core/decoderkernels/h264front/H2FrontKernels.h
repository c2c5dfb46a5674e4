/*
 * Offers one set of sixteen slice kernels in two namespaces, so a caller picks a table once and
 * indexes either by H2KernelKind. A kernel keeps its state in the context and returns a macroblock
 * address, or its bitwise complement on damaged data: a failure at address 0 gives -1, at 5 gives
 * -6.
 */
#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"

#include <cstdint>

// The kernels behind the entry points, in their two forms: the scalar
// reference and the SSE2 to SSE4.1 form (its files built for SSE4.1 only).
using H2FrontKernel = int32_t (*)(H2KernelContext*);

namespace H2FrontScalar {
int32_t H2FrontDecodeCavlcI(H2KernelContext* context);
int32_t H2FrontDecodeCavlcP(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBSpatial(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBTemporal(H2KernelContext* context);
// A stop with queueFull set saves the arithmetic decoder in the context, so a CABAC kernel must
// take the next call.
int32_t H2FrontDecodeCabacI(H2KernelContext* context);
int32_t H2FrontDecodeCabacP(H2KernelContext* context);
int32_t H2FrontDecodeCabacBSpatial(H2KernelContext* context);
int32_t H2FrontDecodeCabacBTemporal(H2KernelContext* context);
// MBAFF addresses count pairs: with a width of 45, address 93 is pair 46, so pair row 1, column 1,
// bottom macroblock.
int32_t H2FrontDecodeCavlcIMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcPMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBTemporalMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacIMbaff(H2KernelContext* context);
// Here pendingSkipRun holds the bottom macroblock's flags (3: skipped, field), not a run length as
// in CAVLC, so resume with the same kind.
int32_t H2FrontDecodeCabacPMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacBTemporalMbaff(H2KernelContext* context);

// By H2KernelKind.
extern const H2FrontKernel kKernels[kH2KernelKindCount];
}  // namespace H2FrontScalar

namespace H2FrontSse41 {
// Call these only on a processor with SSE4.1.
int32_t H2FrontDecodeCavlcI(H2KernelContext* context);
int32_t H2FrontDecodeCavlcP(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBSpatial(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBTemporal(H2KernelContext* context);
int32_t H2FrontDecodeCabacI(H2KernelContext* context);
int32_t H2FrontDecodeCabacP(H2KernelContext* context);
int32_t H2FrontDecodeCabacBSpatial(H2KernelContext* context);
int32_t H2FrontDecodeCabacBTemporal(H2KernelContext* context);
int32_t H2FrontDecodeCavlcIMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcPMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCavlcBTemporalMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacIMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacPMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontDecodeCabacBTemporalMbaff(H2KernelContext* context);

// By H2KernelKind.
extern const H2FrontKernel kKernels[kH2KernelKindCount];
}  // namespace H2FrontSse41
