/*
 * Declares the single-pass slice kernels twice, once per instruction set form, with the same
 * sixteen names in two namespaces. Each namespace also has a table of pointers to its kernels, so
 * a caller picks a form by choosing a table and a kernel by indexing it with the kind. All kernels
 * share one signature, which is what lets one table hold them and one dispatcher call them.
 */
#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>

// The kernels behind the entry points, in their two forms: the scalar
// reference and the SSE2 to SSE4.1 form (its files built for SSE4.1 only).
using H2SingleKernel = int32_t (*)(H2SliceContext*);

namespace H2SingleScalar {
// The scalar kernels return the status but leave storing it in the context to the dispatcher, so a
// direct call bypasses that store.
int32_t H2Single_CavlcI(H2SliceContext* context);
int32_t H2Single_CavlcP(H2SliceContext* context);
int32_t H2Single_CavlcBSpatial(H2SliceContext* context);
int32_t H2Single_CavlcBTemporal(H2SliceContext* context);
int32_t H2Single_CabacI(H2SliceContext* context);
int32_t H2Single_CabacP(H2SliceContext* context);
int32_t H2Single_CabacBSpatial(H2SliceContext* context);
int32_t H2Single_CabacBTemporal(H2SliceContext* context);
int32_t H2Single_CavlcIMbaff(H2SliceContext* context);
int32_t H2Single_CavlcPMbaff(H2SliceContext* context);
int32_t H2Single_CavlcBSpatialMbaff(H2SliceContext* context);
int32_t H2Single_CavlcBTemporalMbaff(H2SliceContext* context);
int32_t H2Single_CabacIMbaff(H2SliceContext* context);
int32_t H2Single_CabacPMbaff(H2SliceContext* context);
int32_t H2Single_CabacBSpatialMbaff(H2SliceContext* context);
int32_t H2Single_CabacBTemporalMbaff(H2SliceContext* context);
// By H2KernelKind.
extern const H2SingleKernel kKernels[kH2KernelKindCount];
}  // namespace H2SingleScalar

namespace H2SingleSse41 {
int32_t H2Single_CavlcI(H2SliceContext* context);
int32_t H2Single_CavlcP(H2SliceContext* context);
int32_t H2Single_CavlcBSpatial(H2SliceContext* context);
int32_t H2Single_CavlcBTemporal(H2SliceContext* context);
int32_t H2Single_CabacI(H2SliceContext* context);
int32_t H2Single_CabacP(H2SliceContext* context);
int32_t H2Single_CabacBSpatial(H2SliceContext* context);
int32_t H2Single_CabacBTemporal(H2SliceContext* context);
int32_t H2Single_CavlcIMbaff(H2SliceContext* context);
int32_t H2Single_CavlcPMbaff(H2SliceContext* context);
int32_t H2Single_CavlcBSpatialMbaff(H2SliceContext* context);
int32_t H2Single_CavlcBTemporalMbaff(H2SliceContext* context);
int32_t H2Single_CabacIMbaff(H2SliceContext* context);
int32_t H2Single_CabacPMbaff(H2SliceContext* context);
int32_t H2Single_CabacBSpatialMbaff(H2SliceContext* context);
int32_t H2Single_CabacBTemporalMbaff(H2SliceContext* context);
// By H2KernelKind.
extern const H2SingleKernel kKernels[kH2KernelKindCount];
}  // namespace H2SingleSse41

