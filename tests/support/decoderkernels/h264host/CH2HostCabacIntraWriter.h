#pragma once

#include "portable-core/decoderkernels/h264common/H2CabacStateRow.h"
#include "tests/support/decoderkernels/h264host/CH2HostCabacEncoder.h"
#include "tests/support/decoderkernels/h264host/H2HostMacroblock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Writes CABAC I slices of frame or field pictures (no MBAFF, slices in
// raster order) with the standard's encoder: I_PCM macroblocks and
// Intra_16x16 ones without luma AC and chroma AC (mb_type 1..8), with
// mb_type, intra_chroma_pred_mode, mb_qp_delta, the DC blocks and
// end_of_slice_flag coded against the macroblocks written before in the same
// slice. For streams that no encoder makes.
class CH2HostCabacIntraWriter {
public:
    CH2HostCabacIntraWriter(int widthInMbs, int heightInMbs);

    // Starts a slice behind its NAL and slice header bytes (the header
    // ends byte-aligned with its cabac_alignment_one_bits), its contexts
    // initialised for SliceQPY. field: a field picture (field contexts).
    void StartSlice(std::span<const uint8_t> headerBytes, uint32_t firstMbAddr, int sliceQpY, bool field);
    // Throws std::invalid_argument for a macroblock the writer cannot code.
    void Macroblock(const H2HostMacroblock& mb, bool lastOfSlice);
    // The NAL unit's bytes (without emulation prevention) after the last
    // macroblock's end_of_slice_flag of 1.
    std::vector<uint8_t> Finish();

private:
    struct MbState {
        int slice = -1;
        bool pcm = false;
        bool chromaModeNonZero = false;
        bool lumaDcCoded = false;
        uint32_t cbpChroma = 0;
        bool chromaDcCoded[2] = {};
    };

    const MbState* Neighbour(int mbX, int mbY) const;
    void WriteBlock(int cat, std::span<const int16_t> levels);

    int mWidth;
    int mHeight;
    std::vector<MbState> mMbs;
    std::array<H2CabacStateRow, kH2CabacStateCount> mRows{};
    std::array<uint8_t, kH2CabacContextCount> mContexts{};
    std::unique_ptr<CH2HostCabacEncoder> mEncoder;
    int mSlice = -1;
    uint32_t mAddr = 0;
    bool mField = false;
    // The previous macroblock of the slice decoded a non-zero mb_qp_delta.
    bool mPrevQpDelta = false;
};
