#pragma once

#include "tests/support/decoderkernels/CKernelBitWriter.h"
#include "tests/support/decoderkernels/h264host/CH2HostCavlcMbWriter.h"
#include "tests/support/decoderkernels/h264host/H2HostPps.h"
#include "tests/support/decoderkernels/h264host/H2HostSliceHeader.h"
#include "tests/support/decoderkernels/h264host/H2HostSps.h"

#include <cstdint>
#include <memory>
#include <vector>

// Builds an Annex B stream from the host's records: the parameter sets, then
// per picture its slices, each a header and the macroblocks written through
// CH2HostCavlcMbWriter. CABAC slices (CH2HostCabacIntraWriter) come whole
// through AppendNal.
class CH2HostAnnexBWriter {
public:
    CH2HostAnnexBWriter(const H2HostSps& sps, const H2HostPps& pps);

    // A new frame or field: the macroblock writer's neighbour state starts over.
    void StartPicture(bool field);
    // Writes the slice header; the macroblocks follow through the writer returned.
    CH2HostCavlcMbWriter& StartSlice(const H2HostSliceHeader& header);
    void EndSlice();
    // Any NAL unit (header byte first).
    void AppendNal(const std::vector<uint8_t>& nal);

    const std::vector<uint8_t>& Bytes() const { return mStream; }
    const H2HostSps& Sps() const { return mSps; }
    const H2HostPps& Pps() const { return mPps; }

private:
    H2HostSps mSps;
    H2HostPps mPps;
    std::vector<uint8_t> mStream;
    std::unique_ptr<CH2HostCavlcMbWriter> mPicture;
    CKernelBitWriter mSlice;
    bool mInSlice = false;
};
