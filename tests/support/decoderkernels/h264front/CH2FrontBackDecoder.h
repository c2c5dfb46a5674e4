#pragma once

#include "portable-core/decoderkernels/h264common/H2BackPicture.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Decodes a stream as a two-stage decoder does: every slice through the
// front-end kernels into the macroblock and motion rings and the back end's
// reconstruction kernels out of them, on the host's pictures, reference
// lists, weights and (B slices) co-located picture. Per slice the back end gets a
// parameter block from the host's state: the rings, the next-address map,
// the plane sets of the picture, the intra shuffle table, the interpolation
// kernels and the weight sets. The back end runs on the calling thread after
// every front-end call, or on a thread of its own beside the front end.
// With deblocking on, every picture structure then goes through one call of
// the deblocking filter before it is output or referenced (the host's limits
// of CH2HostDeblockSetup apply). Frames come out in output order.
class CH2FrontBackDecoder {
public:
    struct Options {
        int32_t ringCapacity = 8192;    // slots of the macroblock ring
        int32_t motionCapacity = 8192;  // slots of the motion ring
        bool byteShuffles = false;      // of the intra reconstruction
        bool backThread = false;        // the back end on a second thread
        // The host's record reconstructor consumes the rings instead of the
        // back end (on the calling thread).
        bool reconstructor = false;
        bool deblock = false;  // the deblocking filter on every picture
        bool checkMargins = false;  // after every filter call (see CH2PictureDeblocker)
        // With deblocking on: sees each picture record just before it is filtered.
        std::function<void(const H2BackPicture&)> beforeFilter;
    };

    CH2FrontBackDecoder() = default;
    explicit CH2FrontBackDecoder(const Options& options) : mOptions(options) {}

    // Decodes every picture; false with the reason when a slice is refused,
    // a kernel answers an error or the back end does not reach the slice's
    // end.
    bool Decode(const CH2HostStream& stream, std::string& error);

    const std::vector<std::vector<uint8_t>>& Frames() const { return mFrames; }
    // Slices that went through the front and the back end (all of them).
    int64_t TwoStageSlices() const { return mTwoStageSlices; }
    // Front-end calls, stops for a full ring included.
    int64_t FrontCalls() const { return mFrontCalls; }
    // Pictures the deblocking filter went over.
    int64_t FilteredPictures() const { return mFiltered; }

private:
    Options mOptions;
    std::vector<std::vector<uint8_t>> mFrames;
    int64_t mTwoStageSlices = 0;
    int64_t mFrontCalls = 0;
    int64_t mFiltered = 0;
};
