#pragma once

#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"
#include "tests/support/decoderkernels/h264host/H2HostTraceField.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

class CH2HostRbspReader;

// Parses sequence and picture parameter sets and slice headers from the bytes
// of their NAL units (header byte first, escapes removed), checks every value
// against its range, and keeps the parameter sets by id for the units that
// refer to them. Each parse can record the elements it reads, in the order and
// with the names that ffmpeg's trace_headers prints. A unit that ends early or
// holds a value outside its range is "damaged"; the parser never reads outside
// the bytes it is given.
class CH2HostHeaderParser {
public:
    // On success the set replaces any earlier one with its id.
    H2HostResult ParseSps(std::span<const uint8_t> nal, H2HostSps* out = nullptr,
                          std::vector<H2HostTraceField>* trace = nullptr);
    H2HostResult ParsePps(std::span<const uint8_t> nal, H2HostPps* out = nullptr,
                          std::vector<H2HostTraceField>* trace = nullptr);
    H2HostResult ParseSliceHeader(std::span<const uint8_t> nal, H2HostSliceHeader& out,
                                  std::vector<H2HostTraceField>* trace = nullptr) const;

    void AddSps(const H2HostSps& sps) { mSps[sps.seq_parameter_set_id] = sps; }
    void AddPps(const H2HostPps& pps) { mPps[pps.pic_parameter_set_id] = pps; }
    const H2HostSps* Sps(uint32_t id) const;
    const H2HostPps* Pps(uint32_t id) const;

    // The number of bits of slice_group_change_cycle.
    static int SliceGroupChangeCycleBits(uint32_t picSizeInMapUnits, uint32_t changeRate);

private:
    static void ReadNalHeader(CH2HostRbspReader& reader, uint32_t* refIdc, uint32_t* type);
    static void ReadSps(CH2HostRbspReader& reader, H2HostSps& sps);
    static void ReadScalingList(CH2HostRbspReader& reader, int size, std::vector<int32_t>& deltas,
                                uint8_t* list, bool& useDefault);
    static void ReadVui(CH2HostRbspReader& reader, H2HostVui& vui);
    static void ReadHrd(CH2HostRbspReader& reader, H2HostHrdParameters& hrd);
    void ReadPps(CH2HostRbspReader& reader, H2HostPps& pps) const;
    void ReadSliceHeader(CH2HostRbspReader& reader, H2HostSliceHeader& header) const;

    std::map<uint32_t, H2HostSps> mSps;
    std::map<uint32_t, H2HostPps> mPps;
};
