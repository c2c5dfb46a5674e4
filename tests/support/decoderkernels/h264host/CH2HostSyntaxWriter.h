#pragma once

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <span>
#include <vector>

// Writes H.264 syntax on the kernels' bit writer: the descriptors u, ue, se
// and te, NAL headers, sequence and picture parameter sets and slice headers
// from the host's records (the inverse of CH2HostHeaderParser), and packs NAL
// units into an Annex B stream with emulation-prevention bytes.
class CH2HostSyntaxWriter {
public:
    explicit CH2HostSyntaxWriter(CKernelBitWriter& bits) : mBits(bits) {}

    void U(uint32_t value, int bits) { mBits.PutBits(value, bits); }
    void Flag(bool value) { mBits.PutBit(value); }
    void Ue(uint32_t value);
    void Se(int32_t value);
    // te(v) with range r: nothing for 0, the inverted bit for 1, else ue(v).
    void Te(uint32_t value, uint32_t range);
    void TrailingBits();

    void NalHeader(uint32_t nalRefIdc, uint32_t nalUnitType);
    void Sps(const H2HostSps& sps);
    void Pps(const H2HostPps& pps, const H2HostSps& sps);
    // The header without slice data; for CABAC the cabac_alignment_one_bits follow.
    void SliceHeader(const H2HostSliceHeader& header, const H2HostSps& sps, const H2HostPps& pps);

    CKernelBitWriter& Bits() { return mBits; }

    // Whole NAL units (header byte first, no escapes).
    static std::vector<uint8_t> SpsNal(const H2HostSps& sps, uint32_t nalRefIdc = 3);
    static std::vector<uint8_t> PpsNal(const H2HostPps& pps, const H2HostSps& sps, uint32_t nalRefIdc = 3);
    // A slice NAL unit of the header and no macroblock: rbsp_slice_trailing_bits
    // right after it.
    static std::vector<uint8_t> SliceHeaderNal(const H2HostSliceHeader& header, const H2HostSps& sps,
                                               const H2HostPps& pps);
    // Appends a NAL unit to an Annex B stream: 00 00 00 01, then its bytes with
    // an emulation-prevention byte after every 00 00 that precedes a byte up
    // to 3, and after a final 00 00.
    static void AppendAnnexB(std::vector<uint8_t>& stream, std::span<const uint8_t> nal);

private:
    void ScalingLists(const H2HostScalingMatrix& matrix, int lists);
    void Hrd(const H2HostHrdParameters& hrd);

    CKernelBitWriter& mBits;
};
