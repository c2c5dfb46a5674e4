#pragma once

#include "portable-core/decoderkernels/h264common/H2BackParams.h"

#include <cstdint>

// The reconstruction unit of the H.264 back end: six kernels over the
// records of an H2BackParams, their wrappers (which store the result into
// stopMbAddr) and the sixteen entry points.
extern "C" {
void VU_H2Back_GetLayoutSignature(uint32_t* out);  // 21 values: 20, then the layout list

int32_t VU_H2Back_ReconIntra(H2BackParams* params);
int32_t VU_H2Back_ReconInter(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvg(H2BackParams* params);
int32_t VU_H2Back_ReconIntra_Mbaff(H2BackParams* params);
int32_t VU_H2Back_ReconInter_Mbaff(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvg_Mbaff(H2BackParams* params);

int32_t VU_H2Back_ReconIntraEntry(H2BackParams* params);
int32_t VU_H2Back_ReconInterEntry(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvgEntry(H2BackParams* params);
int32_t VU_H2Back_ReconIntra_MbaffEntry(H2BackParams* params);
int32_t VU_H2Back_ReconInter_MbaffEntry(H2BackParams* params);
int32_t VU_H2Back_ReconInterAvg_MbaffEntry(H2BackParams* params);
}

using H2BackEntryFn = int32_t (*)(H2BackParams* params);

// The entry points in the unit's order: intra, inter, average, average, the
// same four again, then the MBAFF group twice.
inline constexpr int kH2BackEntryCount = 16;
extern const H2BackEntryFn kH2BackEntryPoints[kH2BackEntryCount];

// The build tag the unit carries; nothing reads it.
extern const char kH2BackBuildTag[];
