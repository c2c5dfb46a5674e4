#pragma once

#include "portable-core/decoderkernels/h264common/H2SliceContext.h"

#include <cstdint>

// The single-pass H.264 slice decoder: the layout signature and sixteen entry
// points, one per kernel. Each decodes one slice through its context, stores
// the status in mStatus and returns it: the address of the first macroblock
// not decoded, or ~CurrMbAddr of the macroblock in which an error was found.
// Each call takes the vector form when the processor has SSE4.1, else the
// scalar one.

// Writes the count 20 and the twenty layout constants (21 words).
void H2LayoutSignature(uint32_t* out);

int32_t H2Single_CavlcIEntry(H2SliceContext* context);
int32_t H2Single_CavlcPEntry(H2SliceContext* context);
int32_t H2Single_CavlcBSpatialEntry(H2SliceContext* context);
int32_t H2Single_CavlcBTemporalEntry(H2SliceContext* context);
int32_t H2Single_CabacIEntry(H2SliceContext* context);
int32_t H2Single_CabacPEntry(H2SliceContext* context);
int32_t H2Single_CabacBSpatialEntry(H2SliceContext* context);
int32_t H2Single_CabacBTemporalEntry(H2SliceContext* context);
int32_t H2Single_CavlcIMbaffEntry(H2SliceContext* context);
int32_t H2Single_CavlcPMbaffEntry(H2SliceContext* context);
int32_t H2Single_CavlcBSpatialMbaffEntry(H2SliceContext* context);
int32_t H2Single_CavlcBTemporalMbaffEntry(H2SliceContext* context);
int32_t H2Single_CabacIMbaffEntry(H2SliceContext* context);
int32_t H2Single_CabacPMbaffEntry(H2SliceContext* context);
int32_t H2Single_CabacBSpatialMbaffEntry(H2SliceContext* context);
int32_t H2Single_CabacBTemporalMbaffEntry(H2SliceContext* context);
