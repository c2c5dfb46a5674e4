/*
 * Checks how a FourCC and a picture size become a frame record of strides, plane offsets, plane
 * heights and total bytes. One table of expected layouts, all for the same picture size, is
 * matched against the production FourCC table, so neither can gain or lose a row alone. Two
 * further tests cover sizes and codes that must be refused, leaving a record of zeros, and unusual
 * sizes that must be accepted. The first two tests fill the record with a non-zero pattern before
 * the call, so a field the function fails to write shows up.
 */
#include "engine/processing/FillUCCFrameLayout.h"
#include "engine/processing/UCCFourCCTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The layout each FourCC gets for a 64x40 picture (40 lines make the
// 16-line rounding of 'IMC1' and 'IMC3' show).
constexpr uint32_t kWidth = 64;
// 40 also divides by 4, which the quarter-height chroma of 'YUV9' and 'YVU9' needs (10 lines), and
// a width of 64 meets the width granularity of every row. Changing either constant means working
// out the whole table again.
constexpr uint32_t kHeight = 40;

// One expected record. Plane 0 starts at offset 0 and is as high as the picture in every row, so
// only planes 1 and 2 have their offset and height stored, at index 0 and 1.
struct LayoutCase {
    uint32_t fourCC;
    // Zero would mean a refused picture, so every row has 1, 2 or 3.
    uint32_t planeCount;
    // Bytes per line, not pixels: 64 pixels give 128 for 'YUY2', 256 for 'BGRA' and 64 for the
    // luma plane of 'NV12'. Planes beyond planeCount have stride 0.
    uint32_t stride[3];
    uint32_t offset[2]; // planes 1 and 2
    // Bytes for all planes together. For 'I420' that is 64 * 40 + 2 * (32 * 20) = 3840.
    uint32_t totalSize;
    // Not always 0 for a plane beyond planeCount: 'NV12', 'NV21' and 'NV24' have two planes but
    // still report a height for plane 2, while 'P010' and its relatives report 0.
    uint32_t height[2]; // planes 1 and 2
};

// The planar 'IMC' rows are the least regular. For 'IMC1' the 40 luma lines are rounded up to 48,
// so plane 1 starts at 64 * 48 = 3072; its 20 lines are rounded to 32, so plane 2 starts at 3072 +
// 64 * 32 = 5120. The last plane is not rounded: 5120 + 64 * 20 = 6400. 'IMC2' puts both chroma
// planes side by side in shared 64-byte lines, hence offsets only 32 apart. Rows such as 'I420'
// and 'YV12' have equal numbers because the record tells planes by position, not by which chroma
// they hold.
constexpr LayoutCase kLayoutCases[] = {
    {UCCFourCC('Y', 'U', 'Y', '2'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('U', 'Y', 'V', 'Y'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('Y', 'U', 'Y', 'V'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('Y', 'u', 'Y', 'v'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('U', 'y', 'V', 'y'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('Y', 'V', 'Y', 'U'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('V', 'Y', 'U', 'Y'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('R', '5', '6', '5'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('R', '5', '5', '5'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '0', '9'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '0'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '1'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '2'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '3'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '4'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '5'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC(' ', 'Y', '1', '6'), 1, {128, 0, 0}, {0, 0}, 5120, {0, 0}},
    {UCCFourCC('B', 'G', 'R', 'A'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('R', 'G', 'B', 'A'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('A', 'R', 'G', 'B'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('a', 'r', 'g', 'b'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('B', 'G', 'R', '4'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('R', '3', '2', 'C'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('A', 'Y', 'U', 'V'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('V', 'U', 'Y', 'A'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('Y', '2', '1', '0'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('Y', '2', '1', '6'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('v', '2', '1', '6'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('Y', '4', '1', '0'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('A', 'R', '1', '0'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('A', 'B', '1', '0'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('D', 'P', 'X', 10), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('R', 'G', 'B', '3'), 1, {192, 0, 0}, {0, 0}, 7680, {0, 0}},
    {UCCFourCC('B', 'G', 'R', '3'), 1, {192, 0, 0}, {0, 0}, 7680, {0, 0}},
    {UCCFourCC('R', '2', '4', 'C'), 1, {192, 0, 0}, {0, 0}, 7680, {0, 0}},
    {UCCFourCC('X', 'Y', 'Z', 8), 1, {192, 0, 0}, {0, 0}, 7680, {0, 0}},
    {UCCFourCC('Y', '2', '1', '1'), 1, {64, 0, 0}, {0, 0}, 2560, {0, 0}},
    {UCCFourCC('C', 'L', 'J', 'R'), 1, {64, 0, 0}, {0, 0}, 2560, {0, 0}},
    {UCCFourCC('G', 'R', 'A', 'Y'), 1, {64, 0, 0}, {0, 0}, 2560, {0, 0}},
    {UCCFourCC('Y', '4', '1', '6'), 1, {512, 0, 0}, {0, 0}, 20480, {0, 0}},
    {UCCFourCC('b', '6', '4', 'a'), 1, {512, 0, 0}, {0, 0}, 20480, {0, 0}},
    {UCCFourCC('B', '3', '2', 'F'), 1, {1024, 0, 0}, {0, 0}, 40960, {0, 0}},
    {UCCFourCC('Y', '3', '2', 'F'), 1, {1024, 0, 0}, {0, 0}, 40960, {0, 0}},
    {UCCFourCC('X', 'Y', 'Z', 12), 1, {384, 0, 0}, {0, 0}, 15360, {0, 0}},
    {UCCFourCC('Y', '4', '1', 'P'), 1, {96, 0, 0}, {0, 0}, 3840, {0, 0}},
    {UCCFourCC('Y', '4', '1', '1'), 1, {96, 0, 0}, {0, 0}, 3840, {0, 0}},
    {UCCFourCC('v', '2', '1', '0'), 1, {256, 0, 0}, {0, 0}, 10240, {0, 0}},
    {UCCFourCC('N', 'V', '1', '2'), 2, {64, 64, 0}, {2560, 0}, 3840, {20, 20}},
    {UCCFourCC('N', 'V', '2', '1'), 2, {64, 64, 0}, {2560, 0}, 3840, {20, 20}},
    {UCCFourCC('P', '0', '1', '0'), 2, {128, 128, 0}, {5120, 0}, 7680, {20, 0}},
    {UCCFourCC('P', '0', '1', '6'), 2, {128, 128, 0}, {5120, 0}, 7680, {20, 0}},
    {UCCFourCC('P', '2', '1', '0'), 2, {128, 128, 0}, {5120, 0}, 10240, {40, 0}},
    {UCCFourCC('P', '2', '1', '6'), 2, {128, 128, 0}, {5120, 0}, 10240, {40, 0}},
    {UCCFourCC('N', 'V', '2', '4'), 2, {64, 128, 0}, {2560, 0}, 7680, {40, 40}},
    {UCCFourCC('I', '4', '2', '0'), 3, {64, 32, 32}, {2560, 3200}, 3840, {20, 20}},
    {UCCFourCC('I', 'Y', 'U', 'V'), 3, {64, 32, 32}, {2560, 3200}, 3840, {20, 20}},
    {UCCFourCC('Y', 'V', '1', '2'), 3, {64, 32, 32}, {2560, 3200}, 3840, {20, 20}},
    {UCCFourCC('I', '4', '2', '2'), 3, {64, 32, 32}, {2560, 3840}, 5120, {40, 40}},
    {UCCFourCC('Y', 'V', '1', '6'), 3, {64, 32, 32}, {2560, 3840}, 5120, {40, 40}},
    {UCCFourCC('I', '4', '4', '4'), 3, {64, 64, 64}, {2560, 5120}, 7680, {40, 40}},
    {UCCFourCC('Y', 'V', '2', '4'), 3, {64, 64, 64}, {2560, 5120}, 7680, {40, 40}},
    {UCCFourCC('R', '2', '4', 'P'), 3, {64, 64, 64}, {2560, 5120}, 7680, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 8), 3, {64, 64, 64}, {2560, 5120}, 7680, {40, 40}},
    {UCCFourCC('W', '0', '0', '9'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '0'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '1'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '2'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '3'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '4'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '5'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '0', '1', '6'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '0', '9'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '0'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '1'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '2'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '3'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '4'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '5'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('X', '0', '1', '6'), 3, {128, 64, 64}, {5120, 6400}, 7680, {20, 20}},
    {UCCFourCC('W', '2', '0', '9'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '0'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '1'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '2'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '3'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '4'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '5'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '2', '1', '6'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '0', '9'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '0'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '1'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '2'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '3'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '4'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '5'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('X', '2', '1', '6'), 3, {128, 64, 64}, {5120, 7680}, 10240, {40, 40}},
    {UCCFourCC('W', '4', '0', '9'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '0'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '1'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '2'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '3'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '4'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '5'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('W', '4', '1', '6'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '0', '9'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '0'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '1'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '2'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '3'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '4'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '5'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('X', '4', '1', '6'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '2', '7', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '3', '0', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '3', '3', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '3', '6', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '3', '9', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '4', '2', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '4', '5', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('R', '4', '8', 'P'), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 9), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 10), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 11), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 12), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 13), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 14), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 15), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('P', 'X', 'Y', 16), 3, {128, 128, 128}, {5120, 10240}, 15360, {40, 40}},
    {UCCFourCC('Y', 'U', 'V', '9'), 3, {64, 16, 16}, {2560, 2720}, 2880, {10, 10}},
    {UCCFourCC('Y', 'V', 'U', '9'), 3, {64, 16, 16}, {2560, 2720}, 2880, {10, 10}},
    {UCCFourCC('I', 'M', 'C', '1'), 3, {64, 64, 64}, {3072, 5120}, 6400, {20, 20}},
    {UCCFourCC('I', 'M', 'C', '3'), 3, {64, 64, 64}, {3072, 5120}, 6400, {20, 20}},
    {UCCFourCC('I', 'M', 'C', '2'), 3, {64, 64, 64}, {2560, 2592}, 3840, {20, 20}},
    {UCCFourCC('I', 'M', 'C', '4'), 3, {64, 64, 64}, {2560, 2592}, 3840, {20, 20}},
    {UCCFourCC('4', '1', '0', 'P'), 3, {64, 16, 16}, {2560, 2880}, 3200, {20, 20}},
    {UCCFourCC('4', '1', '1', 'P'), 3, {64, 16, 16}, {2560, 3200}, 3840, {40, 40}},
    {UCCFourCC('2', '1', '1', 'P'), 3, {32, 16, 16}, {1280, 1920}, 2560, {40, 40}},
};

// Makes a FourCC readable in failure traces. The first character sits in the lowest byte, so the
// loop goes upwards from shift 0. Some codes end in a small number instead of a letter: 'P', 'X',
// 'Y', 10 is printed as PXY\10.
std::string Name(uint32_t fourCC)
{
    std::string name;
    for (int shift = 0; shift < 32; shift += 8) {
        // The cast keeps the low 8 bits. Going through uint8_t makes to_string print the byte as a
        // number from 0 to 255, even where char is signed.
        const char c = static_cast<char>(fourCC >> shift);
        name += c >= ' ' && c <= '~' ? std::string(1, c) : "\\" + std::to_string(static_cast<uint8_t>(c));
    }
    return name;
}

// Compares the bytes of the whole record, reserved words included, so a field added to the struct
// later is covered without a change here.
bool IsZero(const UCCFrameLayout& layout)
{
    const UCCFrameLayout zero{};
    return std::memcmp(&layout, &zero, sizeof(layout)) == 0;
}

// Walks the expected rows and compares every field of the filled record, including those that a
// format does not use.
TEST(FillUCCFrameLayoutTest, EveryTableRowGetsItsLayout)
{
    // A row added to the production table stops the build until a case for it is added above.
    static_assert(std::size(kLayoutCases) == kUCCFourCCTableSize, "one case per table row");
    // Equal row counts alone would let a duplicated case hide a missing one. With every case found
    // in the table and as many distinct codes as table rows, no row can be left out.
    std::set<uint32_t> covered;
    for (const LayoutCase& c : kLayoutCases) {
        // Without the trace, a failure in the loop would not tell which of the many rows caused
        // it.
        SCOPED_TRACE(Name(c.fourCC));
        ASSERT_NE(UCCFindFourCC(c.fourCC), nullptr);
        covered.insert(c.fourCC);
        UCCFrameLayout layout;
        // Any field left unwritten would read 0xABABABAB, so the zero checks below prove that the
        // function clears unused entries itself.
        std::memset(&layout, 0xAB, sizeof(layout));
        FillUCCFrameLayout(&layout, kWidth, kHeight, c.fourCC);
        EXPECT_EQ(layout.width, kWidth);
        EXPECT_EQ(layout.height, kHeight);
        EXPECT_EQ(layout.fourCC, c.fourCC);
        EXPECT_EQ(layout.planeCount, c.planeCount);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(layout.stride[p], c.stride[p]) << "plane " << p;
        EXPECT_EQ(layout.offset[0], 0u);
        // The indices are shifted by one: the case leaves out plane 0, so its offset[0] belongs to
        // plane 1.
        EXPECT_EQ(layout.offset[1], c.offset[0]);
        EXPECT_EQ(layout.offset[2], c.offset[1]);
        EXPECT_EQ(layout.totalSize, c.totalSize);
        // The first plane is never subsampled vertically, and the 16-line rounding of 'IMC1' shows
        // in the offsets, not here: it still reports 40 lines.
        EXPECT_EQ(layout.planeHeight[0], kHeight);
        EXPECT_EQ(layout.planeHeight[1], c.height[0]);
        EXPECT_EQ(layout.planeHeight[2], c.height[1]);
        // The record has room for a fourth plane. No format in the table uses it, so it must stay
        // zero in every row.
        EXPECT_EQ(layout.stride[3], 0u);
        EXPECT_EQ(layout.offset[3], 0u);
        EXPECT_EQ(layout.planeHeight[3], 0u);
        for (uint32_t reserved : layout.reserved)
            EXPECT_EQ(reserved, 0u);
    }
    // The table holds each FourCC once, and the cases cover all of them.
    EXPECT_EQ(covered.size(), kUCCFourCCTableSize);
}

// Sizes that a FourCC's sampling or width granularity forbids, FourCCs the
// table lacks and empty sizes all leave the record zero.
TEST(FillUCCFrameLayoutTest, RefusedPicturesLeaveAZeroRecord)
{
    // The code is kept as a string for easy reading. Its first four characters are read one by
    // one, so each entry needs at least four.
    struct Refused {
        const char* fourCC;
        uint32_t width;
        uint32_t height;
    };
    // In order: odd heights where chroma has half the lines; 42 and 30, which are even but not
    // multiples of 4, for the quarter-height formats; widths that split a pixel group, such as 60
    // for 'Y41P', 66 for 'Y211' and 63 for the formats that need an even width; three codes
    // without a table row; and last a zero width and a zero height.
    const Refused cases[] = {
        {"NV12", 64, 41}, {"I420", 64, 39}, {"P010", 64, 33}, {"410P", 64, 35}, {"IMC2", 64, 21},
        {"YUV9", 64, 42}, {"YVU9", 64, 30}, {"Y41P", 60, 40}, {"Y211", 66, 40}, {"YUY2", 63, 40},
        {"GRAY", 63, 40}, {"v210", 63, 40}, {"RGB6", 64, 40}, {"H264", 64, 40}, {"HEVC", 64, 40},
        {"NV12", 0, 40}, {"BGRA", 64, 0},
    };
    for (const Refused& c : cases) {
        const uint32_t fourCC = UCCFourCC(c.fourCC[0], c.fourCC[1], c.fourCC[2], c.fourCC[3]);
        SCOPED_TRACE(std::string(c.fourCC) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        UCCFrameLayout layout;
        // Starts non-zero, so returning early without touching the record would fail: a refusal
        // has to clear it.
        std::memset(&layout, 0xAB, sizeof(layout));
        FillUCCFrameLayout(&layout, c.width, c.height, fourCC);
        EXPECT_TRUE(IsZero(layout));
    }
    // Size and code are valid here, so only the null record is being tested. There is nothing to
    // compare; the test passes if the call returns.
    FillUCCFrameLayout(nullptr, 64, 40, UCCFourCC('N', 'V', '1', '2'));
}

// Odd sizes that the checks allow: odd heights for 4:2:2 and RGB, any
// width for granularity 1, and 'v210' at an even width outside its
// granularity of 6.
TEST(FillUCCFrameLayoutTest, SizesTheChecksAllowAreLaidOut)
{
    // One record serves all the calls below. It needs no clearing in between, since every call
    // writes it whole, and each check reads the result of the call just before it.
    UCCFrameLayout layout;
    FillUCCFrameLayout(&layout, 1919, 1081, UCCFourCC('B', 'G', 'R', 'A'));
    // 4 * 1919 = 7676 bytes, so lines are packed without padding even at an odd width.
    EXPECT_EQ(layout.stride[0], 4u * 1919);
    EXPECT_EQ(layout.totalSize, 4u * 1919 * 1081);
    // Two neighbouring pixels share chroma in 'UYVY' but lines do not, so the width must be even
    // while the height may be odd. A plane count of 1 instead of 0 shows that the picture was
    // accepted.
    FillUCCFrameLayout(&layout, 1920, 1081, UCCFourCC('U', 'Y', 'V', 'Y'));
    EXPECT_EQ(layout.planeCount, 1u);
    FillUCCFrameLayout(&layout, 1280, 720, UCCFourCC('v', '2', '1', '0'));
    // 'v210' lines are built from blocks of 48 pixels in 128 bytes, and a started block counts in
    // full: 1280 pixels need 27 blocks, 27 * 128 = 3456.
    EXPECT_EQ(layout.stride[0], 3456u);
    FillUCCFrameLayout(&layout, 1920, 1080, UCCFourCC('N', 'V', '1', '2'));
    EXPECT_EQ(layout.planeCount, 2u);
    EXPECT_EQ(layout.stride[0], 1920u);
    EXPECT_EQ(layout.stride[1], 1920u);
    // 1920 * 1080 = 2073600 bytes of luma. The chroma plane adds 1920 * 540 = 1036800, which gives
    // the total of 3110400.
    EXPECT_EQ(layout.offset[1], 2073600u);
    EXPECT_EQ(layout.totalSize, 3110400u);
    FillUCCFrameLayout(&layout, 1922, 1080, UCCFourCC('N', 'V', '1', '2'));
    // 1922 is even but not a multiple of 4, so this offset shows that the stride is not rounded up
    // to an alignment, and that 1080 lines are not rounded to a multiple of 16 either.
    EXPECT_EQ(layout.offset[1], 1922u * 1080);
}

} // namespace
