#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "portable-core/decoderkernels/h264common/H2KernelKind.h"
#include "portable-core/decoderkernels/h264common/H2SliceContext.h"
#include "portable-core/decoderkernels/h264common/H2SliceTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"
#include "tests/support/decoderkernels/h264host/CH2HostPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"
#include "tests/support/decoderkernels/h264host/H2HostDeblockSlice.h"
#include "tests/support/decoderkernels/h264host/H2HostPreparedSlice.h"
#include "tests/support/decoderkernels/h264host/H2HostResult.h"
#include "tests/support/decoderkernels/h264single/CH2SingleTableSet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Decodes the I, P and B frame pictures of a stream through the single-pass
// kernels as a caller would: per picture its order count, slice tags and
// reference marking; per slice the host's preparation, the reference lists,
// the co-located picture, the weight tables and the interpolation functions
// in a filled context, and the entry point of its kind. Frames come out in
// output order (order count within each run from an IDR picture or a reset).
class CH2SingleDecoder {
public:
    // A slice made ready: the preparation, the context filled for the
    // single-pass kernels (lists, weights, tables, picture record), the
    // slice tables it points at and the picture being decoded.
    struct SliceJob {
        const H2HostPreparedSlice& prepared;
        H2SliceContext& context;
        const H2SliceTables& tables;
        CH2HostPicture& picture;
    };

    // A picture structure whose slices are all decoded, before it is marked,
    // output or referenced: what a deblocking filter needs of it.
    struct PictureJob {
        CH2HostPicture& picture;
        int view;  // 0 frame, 1 top field, 2 bottom field
        bool mbaff;
        const std::vector<H2HostDeblockSlice>& slices;
    };

    struct Options {
        bool byteShuffles = false;  // mFlags bit 14
        // Slice tags by slice index & 15 instead of tags that no bordering
        // earlier slice carries (shows what the plain rule breaks).
        bool tagsByIndex = false;
        // Tables shared with other decoders (read only); its own when null.
        const CH2HostDecodeTables* sharedTables = nullptr;
        const H2IntraShuffleTable* sharedShuffles = nullptr;
        // Runs the kernel; the entry point of the slice's kind when empty.
        std::function<int32_t(H2KernelKind, H2SliceContext*)> kernel;
        // Runs the whole slice in place of the kernel, on the host's state
        // (other units decode on the same pictures, lists and weights).
        std::function<int32_t(const SliceJob&)> slice;
        // Runs on every decoded picture structure; a result other than Ok
        // ends the decode with its reason.
        std::function<H2HostResult(const PictureJob&)> picture;
        // Fills the interpolation tables of every slice's context; the host's
        // own functions when empty.
        std::function<void(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32])> interpolation;
    };

    CH2SingleDecoder();
    explicit CH2SingleDecoder(const Options& options);
    ~CH2SingleDecoder();

    // Decodes every picture; false with the reason when a slice is refused
    // or damaged, a kernel answers an error, a reference is missing or the
    // slices leave a gap in a picture.
    bool Decode(const CH2HostStream& stream, std::string& error);
    const std::vector<std::vector<uint8_t>>& Frames() const { return mFrames; }
    // The frames handed over without a copy (Frames is empty after).
    std::vector<std::vector<uint8_t>> TakeFrames() { return std::move(mFrames); }

private:
    struct State;

    Options mOptions;
    CH2SingleTableSet mTables;
    std::vector<std::vector<uint8_t>> mFrames;
};
