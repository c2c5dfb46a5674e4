/*
 * Declares the MPEG-2 slice kernels in pairs, a kernel and its entry wrapper, with one signature
 * for each role so that either fits the matching function pointer type. A kernel passes its slice
 * kind, window group and map flag as template arguments to Mpeg2RunSlice, which prepares the slice
 * view and then runs the SSE4.1 or the scalar core. If the preparation fails, no core runs and the
 * result is ResultNoMacroblock. Choosing the kernel that fits the picture type and the window
 * output is left to the caller.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg2video/Mpeg2Records.h"

#include <cstdint>

// The MPEG-2 slice kernels. Each decodes one slice, from the first bit after
// the slice header to the next start code, into the picture of its context;
// its entry wrapper takes a parameter block, calls it with (context, cursor,
// block) and stores the result word into the block. Groups by window output:
// 1 none, 2 Uyvy, 3 UyvyFiltered, 4 UyvyHalf, 5 Planar, 6 PlanarFiltered,
// 7 PlanarHalf; within a group: I (intra pictures), P, B, I with the luma
// overflow map.

using Mpeg2SliceKernel = uint32_t (*)(Mpeg2PictureContext* context, KernelBitCursor* cursor,
                                      Mpeg2SliceParams* params);
using Mpeg2SliceEntry = uint32_t (*)(Mpeg2SliceParams* params);

// Three pairs stand in this group against four in each of the others, so a position in the list
// does not translate evenly into group and kind.
uint32_t Mpeg2SliceP(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
// The wrapper hands its block on as the third argument, so the kernel sees the same parameters as
// in a direct call; only the storing of the result is added.
uint32_t Mpeg2SlicePEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceB(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMap(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapEntry(Mpeg2SliceParams* params);

uint32_t Mpeg2SliceIUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIUyvyEntry(Mpeg2SliceParams* params);
// Differs from Mpeg2SliceP in the group argument alone, 2 instead of 1; the slice kind and the map
// flag are the same.
uint32_t Mpeg2SlicePUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePUyvyEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvyEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvy(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvyEntry(Mpeg2SliceParams* params);

// Passes group 3 with the map flag false. Filtering is decided for each macroblock, so one slice
// can mix filtered and unfiltered ones.
uint32_t Mpeg2SliceIUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIUyvyFilteredEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePUyvyFilteredEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvyFilteredEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvyFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvyFilteredEntry(Mpeg2SliceParams* params);

// The half-size kernels take frame pictures only, so field pictures need a kernel from another
// group. This one passes group 4.
uint32_t Mpeg2SliceIUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIUyvyHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePUyvyHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBUyvyHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvyHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapUyvyHalfEntry(Mpeg2SliceParams* params);

uint32_t Mpeg2SliceIPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIPlanarEntry(Mpeg2SliceParams* params);
// The planar groups repeat the order of the packed ones three numbers higher: 2, 3 and 4 become 5,
// 6 and 7, so this kernel passes 5 where Mpeg2SlicePUyvy passes 2.
uint32_t Mpeg2SlicePPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePPlanarEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanarEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanar(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanarEntry(Mpeg2SliceParams* params);

uint32_t Mpeg2SliceIPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIPlanarFilteredEntry(Mpeg2SliceParams* params);
// Passes group 6, the planar counterpart of group 3.
uint32_t Mpeg2SlicePPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePPlanarFilteredEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanarFilteredEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanarFiltered(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanarFilteredEntry(Mpeg2SliceParams* params);

// Shares group 7 with Mpeg2SlicePPlanarHalf and differs from it in the slice kind alone; the
// frame-picture limit holds here too.
uint32_t Mpeg2SliceIPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIPlanarHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SlicePPlanarHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceBPlanarHalfEntry(Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanarHalf(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params);
uint32_t Mpeg2SliceIMapPlanarHalfEntry(Mpeg2SliceParams* params);

// Writes 8, 4, 4, 144, 216, 48, 2280, 576, 864.
void Mpeg2FillUnitConstants(Mpeg2UnitConstants* constants);
