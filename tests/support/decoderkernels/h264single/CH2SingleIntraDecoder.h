#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostNeighbourArrays.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"
#include "tests/support/decoderkernels/h264single/CH2SingleTableSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Decodes the intra pictures of a stream through the single-pass kernels as
// a caller would: per slice the host's preparation, a filled context and the
// entry point of its kind; a new picture at every slice with
// first_mb_in_slice 0 (frames) or at every field pair. Each frame's bytes
// come out in decoding order.
class CH2SingleIntraDecoder {
public:
    struct Options {
        bool byteShuffles = false;  // mFlags bit 14
        // Stops before the first slice that is not an I slice.
        bool intraSlicesOnly = false;
        // Tables shared with other decoders (read only); its own when null.
        const CH2HostDecodeTables* sharedTables = nullptr;
        const H2IntraShuffleTable* sharedShuffles = nullptr;
        // Runs the kernel; the entry point of the slice's kind when empty.
        std::function<int32_t(H2KernelKind, H2SliceContext*)> kernel;
    };

    CH2SingleIntraDecoder();
    explicit CH2SingleIntraDecoder(const Options& options);
    ~CH2SingleIntraDecoder();

    // Decodes every slice; false with the reason when a slice is refused, a
    // kernel answers an error, or the slices leave a gap in a picture.
    bool Decode(const CH2HostStream& stream, std::string& error);
    const std::vector<std::vector<uint8_t>>& Frames() const { return mFrames; }

    // The shared tables of every call.
    const CH2HostDecodeTables& DecodeTables() const { return mTables.DecodeTables(); }
    const H2IntraShuffleTable& Shuffles() const { return mTables.Shuffles(); }

    // The entry point of a kind.
    static int32_t RunEntry(H2KernelKind kind, H2SliceContext* context);

private:
    Options mOptions;
    CH2SingleTableSet mTables;
    std::vector<std::vector<uint8_t>> mFrames;
};
