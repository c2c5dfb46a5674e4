#pragma once

#include "portable-core/decoderkernels/h264common/H2KernelContext.h"
#include "portable-core/decoderkernels/h264common/H2RefEntry.h"
#include "portable-core/decoderkernels/h264common/H2UnitLayout.h"

#include <cstdint>

// The front end of the H.264 decoding kernels: the layout function and
// sixteen entry points, one per kernel. Each decodes a run of macroblocks of
// one slice into records, stores the result in the context's `result` and
// returns it: the next macroblock address after a normal stop or a stop for
// room (`queueFull` set), or ~address of a damaged macroblock. Each call
// takes the vector form when the processor has SSE4.1, else the scalar one.

// A reference list entry as the caller fills the lists of the slice tables:
// the picture's three sample planes and its structure (0 frame, 1 top field,
// 2 bottom field). The single-pass unit reads the same records.
using H2RefPicEntry = H2RefEntry;
using H2PicturePlanes = H2RefPicture;

// Writes the count 20 and the twenty layout values.
void H2FrontGetLayout(H2UnitLayout* layout);

int32_t H2FrontRunCavlcI(H2KernelContext* context);
int32_t H2FrontRunCavlcP(H2KernelContext* context);
int32_t H2FrontRunCavlcBSpatial(H2KernelContext* context);
int32_t H2FrontRunCavlcBTemporal(H2KernelContext* context);
int32_t H2FrontRunCabacI(H2KernelContext* context);
int32_t H2FrontRunCabacP(H2KernelContext* context);
int32_t H2FrontRunCabacBSpatial(H2KernelContext* context);
int32_t H2FrontRunCabacBTemporal(H2KernelContext* context);
int32_t H2FrontRunCavlcIMbaff(H2KernelContext* context);
int32_t H2FrontRunCavlcPMbaff(H2KernelContext* context);
int32_t H2FrontRunCavlcBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontRunCavlcBTemporalMbaff(H2KernelContext* context);
int32_t H2FrontRunCabacIMbaff(H2KernelContext* context);
int32_t H2FrontRunCabacPMbaff(H2KernelContext* context);
int32_t H2FrontRunCabacBSpatialMbaff(H2KernelContext* context);
int32_t H2FrontRunCabacBTemporalMbaff(H2KernelContext* context);
