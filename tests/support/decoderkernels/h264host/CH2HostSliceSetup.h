#pragma once

#include "portable-core/decoderkernels/h264common/H2BitReader.h"
#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

// What the caller does before a kernel call: refuse the slices the kernels
// do not decode, choose the kernel kind, derive the slice-level values (start
// and end address, the next-address map, QP, flags, CABAC contexts, the data
// and its bit positions) and fill a context with them and with the
// picture-level records.
class CH2HostSliceSetup {
public:
    struct Options {
        int32_t endMbAddr = INT32_MAX;  // clamped to the picture
        uint32_t sliceTag = 0;
        bool byteShuffles = false;  // mFlags bit 14
    };

    // The refusals in the order they are checked; a slice that meets one
    // gets its status and no kernel call.
    struct Refusal {
        const char* reason;
        H2HostStatus status;
    };
    static std::span<const Refusal> Refusals();

    // The first refusal the slice meets, or Ok.
    static H2HostResult Check(const H2HostSps& sps, const H2HostPps& pps, const H2HostSliceHeader& header);

    static H2HostResult Prepare(const CH2HostStream::Slice& slice, const Options& options, H2HostPreparedSlice& out);

    // The RBSP of a slice NAL unit after its header byte with 8 zero bytes
    // after it, the bit position of slice_data() and the RBSP end (8 x the
    // bytes up to and including the one with rbsp_stop_one_bit); damaged when
    // there is no stop bit at or after the data's start.
    static H2HostResult SliceData(std::span<const uint8_t> nal, uint32_t headerBits, std::vector<uint8_t>& data,
                                  int32_t& bitPos, int32_t& bitLimit);

    static void FillSliceTables(const H2HostPreparedSlice& slice, H2SliceTables& tables);

    // Every field of a context that a slice of the first part of a decoder
    // sets: the slice-level values, the records of the picture and its
    // neighbour arrays (reset for the slice), the tables, the reader on the
    // slice's data. The weighted-prediction entries and the interpolation
    // functions stay empty.
    static void FillContext(const H2HostPreparedSlice& slice, const CH2HostDecodeTables& decodeTables,
                            const H2SliceTables& sliceTables, const H2IntraShuffleTable& shuffles,
                            CH2HostPicture& picture, CH2HostNeighbourArrays& arrays, H2BitReader& reader,
                            H2SliceContext& context);
};
