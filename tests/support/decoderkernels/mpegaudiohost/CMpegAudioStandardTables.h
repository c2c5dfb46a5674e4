#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

#include <cstdint>
#include <memory>

// The kernels' tables filled for standard decoding: scale factors
// (ISO/IEC 11172-3 Table 3-B.1), Layer I factors 2 / (2^n - 1), the matrix
// N(i, k), the synthesis window (Table 3-B.3), the Layer II allocation tables
// (3-B.2a to 3-B.2d and the ISO/IEC 13818-3 table for the low sampling
// frequencies), the quantisation classes (3-B.4) and the degrouping tables.
// The choice entries for bit-rate index 0 (free format) and 15 (forbidden)
// have sbLimit 0. The object owns the allocation rows the choices point to,
// so it neither moves nor copies.
class CMpegAudioStandardTables {
public:
    CMpegAudioStandardTables();
    CMpegAudioStandardTables(const CMpegAudioStandardTables&) = delete;
    CMpegAudioStandardTables& operator=(const CMpegAudioStandardTables&) = delete;

    const MpegAudioTables& Tables() const { return *mTables; }

    // One shared instance for tests and benchmarks.
    static const CMpegAudioStandardTables& Shared();

    // Bit rates in kbit/s by bit-rate index: [version 3 or 2][layer 1 or 2].
    static int BitRateKbps(int versionCode, int layer, int bitRateIndex);
    static int SampleRate(int versionCode, int samplingFrequencyIndex);
    // The synthesis window of Table 3-B.3 in units of 2^-16, D(0) to D(511).
    static const int32_t kWindowUnits[512];

private:
    struct Rows;
    std::unique_ptr<MpegAudioTables> mTables;
    std::unique_ptr<Rows> mRows;
};
