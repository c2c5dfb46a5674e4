#pragma once

#include <array>
#include <cstdint>

// The block lists of standard decoding: per macroblock, one descriptor per
// block in bitstream order (6, 8 or 12), then the list's trailing word.

enum class MpegChromaFormat { k420 = 1, k422 = 2, k444 = 3 };

struct MpegBlockListValues {
    int blockCount = 0;
    // [0] frame DCT, [1] field DCT (a field picture uses [0]; [1] equals it).
    std::array<std::array<uint16_t, 13>, 2> lists{};
};

namespace MpegBlockLists {

// BlockDescriptor bits of the MPEG-2 kernels.
constexpr uint16_t kComponentMask = 0x3;
constexpr uint16_t kRightHalf = 0x4;
constexpr uint16_t kRowOffsetShift = 3;
constexpr uint16_t kLowerHalf = 0x100;
constexpr uint16_t kChromaStart = 0x200;
constexpr uint16_t kChromaPrediction = 0x400;
constexpr uint16_t kFieldRows = 0x800;
// QV_MPEG1's names of the same bits, and its list word's filter bit.
constexpr uint16_t kQvMpeg1Right = 0x4;
constexpr uint16_t kQvMpeg1OddLines = 0x100;
constexpr uint16_t kQvMpeg1NextGeometry = 0x200;
constexpr uint16_t kQvMpeg1ChromaPred = 0x400;
constexpr uint16_t kQvMpeg1FieldStep = 0x800;
constexpr uint16_t kQvMpeg1ListForceFilter = 0x1000;

int BlockCount(MpegChromaFormat format);

// The lists for a chroma format and picture structure (1 top, 2 bottom,
// 3 frame). The trailing words are the caller's (bit 12 is the filter hint
// of the filtered packed output).
MpegBlockListValues Mpeg2(MpegChromaFormat format, int pictureStructure, uint16_t trailer0 = 0,
                          uint16_t trailer1 = 0);
// QV_MPEG1's lists: the same placements under its bit names (odd-line set
// for the lower field rows and for half 1, next geometry on the first chroma
// block, chroma prediction, field step).
MpegBlockListValues QvMpeg1(MpegChromaFormat format, int pictureStructure, uint16_t listWord0 = 0,
                            uint16_t listWord1 = 0);

}  // namespace MpegBlockLists
