#pragma once

#include "portable-core/decoderkernels/h264common/H2DecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <cstdint>

// The front end's tables block as a host fills it: the shared tables, with
// the I_PCM entry of a record that carries the samples as the residual of an
// Intra16x16 DC macroblock (55 slots).
class CH2HostFrontTables {
public:
    CH2HostFrontTables();
    CH2HostFrontTables(const CH2HostFrontTables&) = delete;
    CH2HostFrontTables& operator=(const CH2HostFrontTables&) = delete;

    const H2DecodeTables& Tables() const { return mTables; }

    // The I_PCM entry: the shared one with the residual bit, the Intra16x16
    // class and DC prediction (2) in bits 15-16.
    static uint32_t PcmEntry();

private:
    CH2HostDecodeTables mShared;  // owns the coeff_token lookups both blocks point to
    H2DecodeTables mTables;
};
