#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegDecodeTableSet.h"

#include <cstdint>
#include <vector>

// What the host hands a slice kernel for one picture and one slice, in the
// terms of the kernels' records; a kernel adapter copies these fields into
// its own parameter block and picture context.

enum class MpegSliceKernelKind { S, A, B };  // slices of I, P and B pictures

// pictureFlags of the MPEG-2 kernels.
constexpr int32_t kMpeg2FlagQScaleType = 1 << 2;
constexpr int32_t kMpeg2FlagAlternateScan = 1 << 3;
constexpr int32_t kMpeg2FlagIntraVlcFormat = 1 << 4;
constexpr int32_t kMpeg2FlagConcealmentVectors = 1 << 5;
constexpr int32_t kMpeg2FlagFramePicture = 1 << 6;
constexpr int32_t kMpeg2FlagTopFieldFirst = 1 << 7;
constexpr int32_t kMpeg2FlagChromaHalfWidth = 1 << 8;
constexpr int32_t kMpeg2FlagChromaHalfHeight = 1 << 9;
constexpr int32_t kMpeg2FlagStructureTop = 1 << 10;
constexpr int32_t kMpeg2FlagStructureBottom = 1 << 11;
// QV_MPEG1's flags word bits beyond those it shares with pictureFlags (0-10).
constexpr uint32_t kQvMpeg1FlagSecondFieldLines = 0x800;

struct MpegPictureSetup {
    bool mpeg1 = false;  // an ISO/IEC 11172-2 stream
    MpegSliceKernelKind kind = MpegSliceKernelKind::S;
    int pictureStructure = 3;  // 1 top field, 2 bottom field, 3 frame
    int chromaFormat = 1;      // 1 4:2:0, 2 4:2:2, 3 4:4:4

    // Frame buffers (line 0 of the frame) and references [direction][field][plane].
    uint8_t* picturePlanes[3] = {};
    const uint8_t* referencePlanes[2][2][3] = {};
    int32_t lumaPitch = 0;
    int32_t chromaPitch = 0;

    int32_t mbWidth = 0;
    int32_t mbHeight = 0;          // frame rows, also for field pictures
    int32_t macroblockLimit = 0;   // macroblocks of the picture being decoded
    int32_t pictureFlags = 0;      // the MPEG-2 kernels' flag word
    uint32_t qvMpeg1Flags = 0;     // QV_MPEG1's flags word
    uint32_t rSizeNibbles = 0;     // f_code - 1 per vector component (QV_MPEG1's fCodeWord)
    uint32_t vectorModeWord = 0;   // QV_MPEG1: full-pel vectors of MPEG-1 pictures; 0 otherwise

    // MacroblockMode tables (9-bit index) in each unit's entry form.
    const uint16_t* macroblockModes = nullptr;
    const uint16_t* qvMpeg1MacroblockModes = nullptr;
    // Block lists [0] frame DCT, [1] field DCT, each ending with its trailing word.
    const uint16_t* blockLists[2] = {};
    const uint16_t* qvMpeg1BlockLists[2] = {};
    // Intra luma, intra chroma, non-intra luma, non-intra chroma, by scan position.
    const uint8_t* weightingMatrices = nullptr;
    const MpegDecodeTableSet* tables = nullptr;
};

struct MpegSliceCall {
    const uint8_t* data = nullptr;  // the slice copy, from its start code
    int32_t bitOffset = 0;          // the first macroblock's first bit
    int32_t sliceVerticalPosition = 0;
    int32_t quantiserScale = 0;     // the slice header's code mapped by q_scale_type
};

enum class MpegPictureStatus { Decoded, Damaged, MissingReference };

// One coded picture as the host saw it.
struct MpegPictureReport {
    int pictureCodingType = 0;
    int temporalReference = 0;
    int pictureStructure = 3;
    int displayIndex = 0;
    MpegPictureStatus status = MpegPictureStatus::Decoded;
    int slices = 0;          // slices handed to the kernel
    int damagedSlices = 0;   // slices refused before the kernel
    std::vector<uint32_t> results;
};

// A frame in display order, cropped to the sequence's size, planes without padding.
struct MpegDecodedFrame {
    int width = 0;
    int height = 0;
    int chromaWidth = 0;
    int chromaHeight = 0;
    int pictureCodingType = 0;
    int displayIndex = 0;
    bool damaged = false;
    std::vector<uint8_t> planes[3];
};
