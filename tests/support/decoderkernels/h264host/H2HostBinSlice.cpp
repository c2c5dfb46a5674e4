/*
 * Codes hand-made bins with a fresh CABAC encoder and puts the bytes in place of a prepared
 * slice's data, so that a kernel reads those bins from bit 0.
 */
#include "tests/support/decoderkernels/h264host/H2HostBinSlice.h"

#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacTables.h"

#include <cstring>

void EncodeH2HostBinSlice(H2HostPreparedSlice& slice, const std::vector<H2HostBin>& bins,
                          std::array<uint8_t, kH2CabacContextCount>& contexts)
{
    std::array<H2CabacStateRow, kH2CabacStateCount> rows;
    CH2HostCabacTables::FillStateRows(rows);
    std::memcpy(contexts.data(), slice.cabacContexts, contexts.size());
    CH2HostCabacEncoder encoder(rows, contexts);
    for (const H2HostBin& b : bins) {
        if (b.ctxIdx == kH2HostTerminateBin)
            encoder.EncodeTerminate(b.value);
        else
            encoder.EncodeDecision(b.ctxIdx, b.value);
    }
    encoder.EncodeTerminate(1);
    encoder.AlignWithZeros();
    slice.data = encoder.Bytes();
    slice.bitPos = 0;
    slice.bitLimit = int32_t(slice.data.size() * 8);
    // bitLimit is taken before this resize, so the padding lies past the end the kernel is given:
    // 5 coded bytes make bitLimit 40 and 13 bytes of data.
    slice.data.resize(slice.data.size() + 8, 0);
}
