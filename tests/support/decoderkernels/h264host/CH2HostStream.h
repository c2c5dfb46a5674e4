#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostHeaderParser.h"
#include "tests/support/decoderkernels/h264host/H2HostNalUnit.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"
#include "tests/support/decoderkernels/h264host/H2HostTraceField.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An Annex B stream as the host reads it: its NAL units, and for every
// parameter set and slice the parse result, the syntax elements read and,
// for slices, the header with the parameter sets in force.
class CH2HostStream {
public:
    enum class Kind { Sps, Pps, Slice, Other };

    struct Unit {
        Kind kind = Kind::Other;
        H2HostNalUnit nal;
        H2HostResult result;
        std::vector<H2HostTraceField> trace;
        int sliceIndex = -1;  // into Slices() for a usable slice
    };

    struct Slice {
        H2HostSliceHeader header;
        H2HostSps sps;
        H2HostPps pps;
        const H2HostNalUnit* nal = nullptr;  // points into Units()
    };

    static CH2HostStream Parse(std::span<const uint8_t> annexB);
    static CH2HostStream Load(const std::string& path);

    const std::vector<Unit>& Units() const { return mUnits; }
    const std::vector<Slice>& Slices() const { return mSlices; }
    // The trace_headers heading of a kind: "Sequence Parameter Set" and so on.
    static const char* Heading(Kind kind);

private:
    std::vector<Unit> mUnits;
    std::vector<Slice> mSlices;
};
