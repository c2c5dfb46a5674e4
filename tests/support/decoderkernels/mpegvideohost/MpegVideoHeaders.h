#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The headers above the slice layer of ISO/IEC 13818-2 and ISO/IEC 11172-2,
// field by field under the standard's syntax names.

enum class MpegHeaderStatus { Ok, Damaged };

// Start code values (the byte after 00 00 01).
constexpr uint8_t kMpegPictureStartCode = 0x00;
constexpr uint8_t kMpegSliceStartCodeFirst = 0x01;
constexpr uint8_t kMpegSliceStartCodeLast = 0xAF;
constexpr uint8_t kMpegUserDataStartCode = 0xB2;
constexpr uint8_t kMpegSequenceHeaderCode = 0xB3;
constexpr uint8_t kMpegSequenceErrorCode = 0xB4;
constexpr uint8_t kMpegExtensionStartCode = 0xB5;
constexpr uint8_t kMpegSequenceEndCode = 0xB7;
constexpr uint8_t kMpegGroupStartCode = 0xB8;

// Extension identifiers.
constexpr int kMpegSequenceExtensionId = 1;
constexpr int kMpegSequenceDisplayExtensionId = 2;
constexpr int kMpegQuantMatrixExtensionId = 3;
constexpr int kMpegPictureCodingExtensionId = 8;

// Fields in the order the parser read them, each under its syntax name: the
// form ffmpeg's header trace prints, for comparison.
struct MpegTraceField {
    std::string name;
    uint32_t value;
    bool operator==(const MpegTraceField&) const = default;
};
using MpegHeaderTrace = std::vector<MpegTraceField>;

struct MpegSequenceHeader {
    int horizontalSizeValue = 0;
    int verticalSizeValue = 0;
    int aspectRatioInformation = 0;
    int frameRateCode = 0;
    int bitRateValue = 0;
    int vbvBufferSizeValue = 0;
    bool constrainedParametersFlag = false;
    bool loadIntraQuantiserMatrix = false;
    bool loadNonIntraQuantiserMatrix = false;
    std::array<uint8_t, 64> intraQuantiserMatrix{};     // zigzag order, as sent
    std::array<uint8_t, 64> nonIntraQuantiserMatrix{};
};

struct MpegSequenceExtension {
    int profileAndLevelIndication = 0;
    bool progressiveSequence = false;
    int chromaFormat = 0;  // 1 4:2:0, 2 4:2:2, 3 4:4:4
    int horizontalSizeExtension = 0;
    int verticalSizeExtension = 0;
    int bitRateExtension = 0;
    int vbvBufferSizeExtension = 0;
    bool lowDelay = false;
    int frameRateExtensionN = 0;
    int frameRateExtensionD = 0;
};

struct MpegGopHeader {
    uint32_t timeCode = 0;
    bool closedGop = false;
    bool brokenLink = false;
};

struct MpegPictureHeader {
    int temporalReference = 0;
    int pictureCodingType = 0;  // 1 I, 2 P, 3 B
    int vbvDelay = 0;
    bool fullPelForwardVector = false;
    int forwardFCode = 0;
    bool fullPelBackwardVector = false;
    int backwardFCode = 0;
};

struct MpegPictureCodingExtension {
    int fCode[2][2] = {};  // [forward/backward][horizontal/vertical]
    int intraDcPrecision = 0;
    int pictureStructure = 3;  // 1 top field, 2 bottom field, 3 frame
    bool topFieldFirst = false;
    bool framePredFrameDct = true;
    bool concealmentMotionVectors = false;
    bool qScaleType = false;
    bool intraVlcFormat = false;
    bool alternateScan = false;
    bool repeatFirstField = false;
    bool chroma420Type = false;
    bool progressiveFrame = true;
    bool compositeDisplayFlag = false;
};

struct MpegQuantMatrixExtension {
    bool loadIntraQuantiserMatrix = false;
    bool loadNonIntraQuantiserMatrix = false;
    bool loadChromaIntraQuantiserMatrix = false;
    bool loadChromaNonIntraQuantiserMatrix = false;
    std::array<uint8_t, 64> intraQuantiserMatrix{};
    std::array<uint8_t, 64> nonIntraQuantiserMatrix{};
    std::array<uint8_t, 64> chromaIntraQuantiserMatrix{};
    std::array<uint8_t, 64> chromaNonIntraQuantiserMatrix{};
};

struct MpegSliceHeader {
    int sliceVerticalPosition = 0;  // macroblock row counted from 1, extension included
    int quantiserScaleCode = 0;
    bool intraSlice = false;
    int macroblockBitOffset = 0;    // bits from the start code's first byte to the first macroblock
};
