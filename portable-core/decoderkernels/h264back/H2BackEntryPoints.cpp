// The sixteen entry points. Equal kernels share one copy: nothing in a kernel
// depends on the entry a caller uses.
#include "portable-core/decoderkernels/h264back/H2_BACK.h"

const H2BackEntryFn kH2BackEntryPoints[kH2BackEntryCount] = {
    VU_H2Back_ReconIntraEntry,       VU_H2Back_ReconInterEntry,       VU_H2Back_ReconInterAvgEntry,
    VU_H2Back_ReconInterAvgEntry,    VU_H2Back_ReconIntraEntry,       VU_H2Back_ReconInterEntry,
    VU_H2Back_ReconInterAvgEntry,    VU_H2Back_ReconInterAvgEntry,    VU_H2Back_ReconIntra_MbaffEntry,
    VU_H2Back_ReconInter_MbaffEntry, VU_H2Back_ReconInterAvg_MbaffEntry, VU_H2Back_ReconInterAvg_MbaffEntry,
    VU_H2Back_ReconIntra_MbaffEntry, VU_H2Back_ReconInter_MbaffEntry, VU_H2Back_ReconInterAvg_MbaffEntry,
    VU_H2Back_ReconInterAvg_MbaffEntry,
};
