#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Every slice call of a stream with its picture's setup, as the MPEG video
// host makes them, the tables copied out of the host (those of both kernel
// units) and the frame buffers replaced by the recording's own; taken once,
// before timing, so that a benchmark replays the calls into a kernel.
struct MpegBenchRecording {
    struct Picture {
        MpegPictureSetup setup;
        std::vector<uint16_t> modes, qvMpeg1Modes;
        std::array<std::array<uint16_t, 13>, 2> lists{}, qvMpeg1Lists{};
        std::array<uint8_t, 256> weights{};
        int frame = 0;                    // index of the buffer written
        int references[2][2][3] = {};     // buffer of each reference pointer, and its offset below
        ptrdiff_t offsets[2][2][3] = {};
    };
    struct Slice {
        size_t picture;
        std::vector<uint8_t> bytes;
        MpegSliceCall call;
    };
    std::vector<uint8_t> stream;
    std::vector<Picture> pictures;
    std::vector<Slice> slices;
    std::vector<std::unique_ptr<CMpegFrameBuffer>> frames;
    int displayed = 0;  // frames the host put out

    static std::unique_ptr<MpegBenchRecording> Record(std::vector<uint8_t> stream);
};
