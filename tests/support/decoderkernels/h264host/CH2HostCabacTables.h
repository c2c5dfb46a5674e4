#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"

#include <cstdint>
#include <span>

// The CABAC tables a caller supplies: the state rows (rangeTabLPS and the
// transitions of Tables 9-44 and 9-45) and the initial context variables of a
// slice (clause 9.3.1.1 with the m and n of Tables 9-12 to 9-33).
class CH2HostCabacTables {
public:
    static void FillStateRows(std::span<H2CabacStateRow, kH2CabacStateCount> rows);

    // Initialises ctxIdx 0..459 for a slice: I (and SI) slices take the I
    // column, P and B slices the column of their cabac_init_idc (0..2). Each
    // byte is pStateIdx x 2 + valMPS.
    static void InitContexts(bool intraSlice, int cabacInitIdc, int sliceQpY,
                             std::span<uint8_t, kH2CabacContextCount> contexts);

    // m and n of a context for the I column (cabacInitIdc -1) or a P and B one.
    static int M(int ctxIdx, int cabacInitIdc);
    static int N(int ctxIdx, int cabacInitIdc);

    static const uint8_t kRangeTabLps[64][4];
    static const uint8_t kTransIdxLps[64];
    static const uint8_t kTransIdxMps[64];
};
