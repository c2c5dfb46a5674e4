#pragma once

#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"

#include <cstdint>
#include <memory>
#include <vector>

// Everything a caller prepares once before the kernel calls: the slices of an
// intra stream set up by the host, their tables, a picture and its neighbour
// arrays, and the single-pass kernels' shared blocks. Aborts on a slice that
// the host cannot set up or that is not of the expected kind.
struct H264BenchSlices {
    std::unique_ptr<CH2HostDecodeTables> tables = std::make_unique<CH2HostDecodeTables>();
    std::unique_ptr<H2IntraShuffleTable> shuffles = std::make_unique<H2IntraShuffleTable>();
    std::vector<H2HostPreparedSlice> slices;
    std::vector<std::unique_ptr<H2SliceTables>> sliceTables;
    std::unique_ptr<CH2HostPicture> picture;
    std::unique_ptr<CH2HostNeighbourArrays> arrays;
    int frameHeightInMbs = 0;
    int64_t macroblocks = 0;  // of all frames

    H264BenchSlices(const std::vector<uint8_t>& stream, H2KernelKind kind, int frames);
};
