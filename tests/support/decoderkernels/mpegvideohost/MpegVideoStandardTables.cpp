/*
 * Holds the variable-length code lists, scans, default weights and quantiser scales of the MPEG
 * video standards as typed data. The codes are written as text, and the parse helpers turn them
 * into right-aligned bits with a length. Each code list is parsed once, on the first call of its
 * accessor, and kept in a static vector; the accessor returns a span over it, so callers own
 * nothing and the data stays valid until the program shuts down. The scans and default matrix are
 * constant arrays served the same way.
 */
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoStandardTables.h"

#include <array>
#include <cstdlib>
#include <vector>

namespace {

// Codes are typed as the standard prints them ("0000 0011 000").
struct TypedCode {
    // Null-terminated text of 0 and 1 digits; spaces only group them.
    const char* text;
    int value;
};
// Run is the number of zero coefficients before the coded one and level its magnitude. The sign
// bit that follows in the stream is not part of the text.
struct TypedCoefficient {
    const char* text;
    int run;
    int level;
};

// Leading zeros vanish from the value, so only the length tells "01" from "001". "0000 0011 000"
// gives bits 24 and length 11. Texts must stay within the 32 bits of the result.
void ParseBits(const char* text, uint32_t& bits, uint8_t& length)
{
    bits = 0;
    length = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ')
            continue;
        // A mistyped character ends the program when the list is first built, so it cannot turn
        // into a wrong code.
        if (*c != '0' && *c != '1')
            std::abort();
        bits = (bits << 1) | uint32_t(*c - '0');
        ++length;
    }
}

// Keeps the order of the list and checks neither for duplicates nor for codes that are prefixes of
// others; the typed lists have to be free of both, because lookups take the first or the last
// match.
std::vector<MpegVlcCode> Parse(std::initializer_list<TypedCode> typed)
{
    std::vector<MpegVlcCode> codes;
    for (const TypedCode& t : typed) {
        MpegVlcCode code{};
        ParseBits(t.text, code.bits, code.length);
        // The value is signed because the differential vector list holds -1.
        code.value = int16_t(t.value);
        codes.push_back(code);
    }
    return codes;
}

// Levels reach 40 and runs 31 in these lists, so both fit a byte here and also the 6 and 5 bits
// that CoefficientTable packs them into.
std::vector<MpegCoefficientCode> ParseCoefficients(std::initializer_list<TypedCoefficient> typed)
{
    std::vector<MpegCoefficientCode> codes;
    for (const TypedCoefficient& t : typed) {
        MpegCoefficientCode code{};
        ParseBits(t.text, code.bits, code.length);
        code.run = uint8_t(t.run);
        code.level = uint8_t(t.level);
        codes.push_back(code);
    }
    return codes;
}

// The codes that Tables B-14 and B-15 share: every code of 13 bits or more
// but those of run 0 with levels 12 to 15, and the 12-bit codes of runs 3 to 8
// and 17 to 21. The places that Table B-15 gives no code stay invalid there.
constexpr TypedCoefficient kSharedLongCodes[] = {
    {"0000 0001 1100", 3, 3}, {"0000 0001 0010", 4, 3}, {"0000 0001 1110", 6, 2},
    {"0000 0001 0101", 7, 2}, {"0000 0001 0001", 8, 2}, {"0000 0001 1111", 17, 1},
    {"0000 0001 1010", 18, 1}, {"0000 0001 1001", 19, 1}, {"0000 0001 0111", 20, 1},
    {"0000 0001 0110", 21, 1},
    {"0000 0000 1011 0", 1, 6}, {"0000 0000 1010 1", 1, 7},
    {"0000 0000 1010 0", 2, 5}, {"0000 0000 1001 1", 3, 4}, {"0000 0000 1001 0", 5, 3},
    {"0000 0000 1000 1", 9, 2}, {"0000 0000 1000 0", 10, 2}, {"0000 0000 1111 1", 22, 1},
    {"0000 0000 1111 0", 23, 1}, {"0000 0000 1110 1", 24, 1}, {"0000 0000 1110 0", 25, 1},
    {"0000 0000 1101 1", 26, 1},
    {"0000 0000 0111 11", 0, 16}, {"0000 0000 0111 10", 0, 17}, {"0000 0000 0111 01", 0, 18},
    {"0000 0000 0111 00", 0, 19}, {"0000 0000 0110 11", 0, 20}, {"0000 0000 0110 10", 0, 21},
    {"0000 0000 0110 01", 0, 22}, {"0000 0000 0110 00", 0, 23}, {"0000 0000 0101 11", 0, 24},
    {"0000 0000 0101 10", 0, 25}, {"0000 0000 0101 01", 0, 26}, {"0000 0000 0101 00", 0, 27},
    {"0000 0000 0100 11", 0, 28}, {"0000 0000 0100 10", 0, 29}, {"0000 0000 0100 01", 0, 30},
    {"0000 0000 0100 00", 0, 31},
    {"0000 0000 0011 000", 0, 32}, {"0000 0000 0010 111", 0, 33}, {"0000 0000 0010 110", 0, 34},
    {"0000 0000 0010 101", 0, 35}, {"0000 0000 0010 100", 0, 36}, {"0000 0000 0010 011", 0, 37},
    {"0000 0000 0010 010", 0, 38}, {"0000 0000 0010 001", 0, 39}, {"0000 0000 0010 000", 0, 40},
    {"0000 0000 0011 111", 1, 8}, {"0000 0000 0011 110", 1, 9}, {"0000 0000 0011 101", 1, 10},
    {"0000 0000 0011 100", 1, 11}, {"0000 0000 0011 011", 1, 12}, {"0000 0000 0011 010", 1, 13},
    {"0000 0000 0011 001", 1, 14},
    {"0000 0000 0001 0011", 1, 15}, {"0000 0000 0001 0010", 1, 16}, {"0000 0000 0001 0001", 1, 17},
    {"0000 0000 0001 0000", 1, 18}, {"0000 0000 0001 0100", 6, 3}, {"0000 0000 0001 1010", 11, 2},
    {"0000 0000 0001 1001", 12, 2}, {"0000 0000 0001 1000", 13, 2}, {"0000 0000 0001 0111", 14, 2},
    {"0000 0000 0001 0110", 15, 2}, {"0000 0000 0001 0101", 16, 2}, {"0000 0000 0001 1111", 27, 1},
    {"0000 0000 0001 1110", 28, 1}, {"0000 0000 0001 1101", 29, 1}, {"0000 0000 0001 1100", 30, 1},
    {"0000 0000 0001 1011", 31, 1},
};

// Appends the shared codes after the table's own ones. The vector is taken by value, so the
// temporary each caller passes is extended and handed back without touching any other list.
std::vector<MpegCoefficientCode> WithSharedLongCodes(std::vector<MpegCoefficientCode> codes)
{
    for (const TypedCoefficient& t : kSharedLongCodes) {
        MpegCoefficientCode code{};
        ParseBits(t.text, code.bits, code.length);
        code.run = uint8_t(t.run);
        code.level = uint8_t(t.level);
        codes.push_back(code);
    }
    return codes;
}

// Maps scan position to raster index, which is 8 * row + column. Position 2 holds 8, the first
// coefficient of the second row. Each index from 0 to 63 appears once, which WeightingMatrices
// relies on to fill its whole raster array.
constexpr std::array<uint8_t, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
// Same form as the zigzag scan, but it goes down the first column (0, 8, 16, 24) before it moves
// right, so vertical frequencies come earlier.
constexpr std::array<uint8_t, 64> kAlternate = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
// Stored in raster order, unlike matrices sent in the stream. DefaultIntraMatrixZigzag reorders it
// before use with the stream's matrices.
constexpr std::array<uint8_t, 64> kDefaultIntra = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
// Indexed by quantiser_scale_code. The step is 1 up to 8, then 2 up to 24, 4 up to 56 and 8 up to
// 112. Entry 0 only keeps the indexes aligned, since QuantiserScale returns before reading it.
constexpr std::array<uint8_t, 32> kNonLinearScale = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20, 22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112};

}  // namespace

namespace MpegVideoStandardTables {

// Besides the increments 1 to 33 the list carries two marker values, escape and stuffing, which a
// reader must test for before using a value as an increment. The first call builds the list, and
// C++ makes that initialization thread-safe.
std::span<const MpegVlcCode> AddressIncrementCodes()
{
    static const std::vector<MpegVlcCode> codes = Parse({
        {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"0001 1", 6}, {"0001 0", 7},
        {"0000 111", 8}, {"0000 110", 9}, {"0000 1011", 10}, {"0000 1010", 11}, {"0000 1001", 12},
        {"0000 1000", 13}, {"0000 0111", 14}, {"0000 0110", 15}, {"0000 0101 11", 16},
        {"0000 0101 10", 17}, {"0000 0101 01", 18}, {"0000 0101 00", 19}, {"0000 0100 11", 20},
        {"0000 0100 10", 21}, {"0000 0100 011", 22}, {"0000 0100 010", 23}, {"0000 0100 001", 24},
        {"0000 0100 000", 25}, {"0000 0011 111", 26}, {"0000 0011 110", 27}, {"0000 0011 101", 28},
        {"0000 0011 100", 29}, {"0000 0011 011", 30}, {"0000 0011 010", 31}, {"0000 0011 001", 32},
        {"0000 0011 000", 33}, {"0000 0001 000", kAddressIncrementEscape},
        {"0000 0001 111", kAddressIncrementStuffing},
    });
    return codes;
}

std::span<const MpegMacroblockTypeCode> MacroblockTypeCodes(MpegPictureCodingType type)
{
    // The one-letter names are flags here. The picture types of the same letters are written with
    // their enum name, so the two do not clash.
    constexpr uint8_t I = kMpegMbIntra, P = kMpegMbPattern, B = kMpegMbBackward, F = kMpegMbForward,
                      Q = kMpegMbQuant;
    // Reuses Parse and then narrows the value to the byte of flags. The lambda runs only while the
    // static lists below are being initialized.
    auto make = [](std::initializer_list<TypedCode> typed) {
        std::vector<MpegMacroblockTypeCode> codes;
        for (const MpegVlcCode& c : Parse(typed))
            codes.push_back({c.bits, c.length, uint8_t(c.value)});
        return codes;
    };
    static const std::vector<MpegMacroblockTypeCode> intra = make({{"1", I}, {"01", Q | I}});
    // "001" has a forward vector but no pattern, so no coefficients follow, while "01" has
    // coefficients without a vector. The second kind is why the table builders treat a missing
    // motion flag separately.
    static const std::vector<MpegMacroblockTypeCode> predicted = make({
        {"1", F | P}, {"01", P}, {"001", F}, {"0001 1", I}, {"0001 0", Q | F | P}, {"0000 1", Q | P},
        {"0000 01", Q | I},
    });
    // Each non-intra code here has at least one motion flag, so the no-motion case does not arise
    // in B pictures. The longest codes have 6 bits, which bounds the string length in the mode
    // tables.
    static const std::vector<MpegMacroblockTypeCode> bidirectional = make({
        {"10", F | B}, {"11", F | B | P}, {"010", B}, {"011", B | P}, {"0010", F}, {"0011", F | P},
        {"0001 1", I}, {"0001 0", Q | F | B | P}, {"0000 11", Q | F | P}, {"0000 10", Q | B | P},
        {"0000 01", Q | I},
    });
    switch (type) {
    case MpegPictureCodingType::I: return intra;
    case MpegPictureCodingType::P: return predicted;
    case MpegPictureCodingType::B: return bidirectional;
    }
    // A value outside the three cases gives an empty span, so loops over the codes run zero times
    // and a mode table built from it is invalid throughout.
    return {};
}

// The value is the six-bit block pattern of 4:2:0, luma blocks in the upper four bits and chroma
// in the lower two. The shortest code, "111", has value 60 = 111100: all luma blocks and no
// chroma. Value 0 is listed last, and users that do not accept it have to filter it out.
std::span<const MpegVlcCode> CodedBlockPatternCodes()
{
    static const std::vector<MpegVlcCode> codes = Parse({
        {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"1001 1", 12},
        {"1001 0", 48}, {"1000 1", 20}, {"1000 0", 40}, {"0111 1", 28}, {"0111 0", 44},
        {"0110 1", 52}, {"0110 0", 56}, {"0101 1", 1}, {"0101 0", 61}, {"0100 1", 2}, {"0100 0", 62},
        {"0011 11", 24}, {"0011 10", 36}, {"0011 01", 3}, {"0011 00", 63}, {"0010 111", 5},
        {"0010 110", 9}, {"0010 101", 17}, {"0010 100", 33}, {"0010 011", 6}, {"0010 010", 10},
        {"0010 001", 18}, {"0010 000", 34}, {"0001 1111", 7}, {"0001 1110", 11}, {"0001 1101", 19},
        {"0001 1100", 35}, {"0001 1011", 13}, {"0001 1010", 49}, {"0001 1001", 21},
        {"0001 1000", 41}, {"0001 0111", 14}, {"0001 0110", 50}, {"0001 0101", 22},
        {"0001 0100", 42}, {"0001 0011", 15}, {"0001 0010", 51}, {"0001 0001", 23},
        {"0001 0000", 43}, {"0000 1111", 25}, {"0000 1110", 37}, {"0000 1101", 26},
        {"0000 1100", 38}, {"0000 1011", 29}, {"0000 1010", 45}, {"0000 1001", 53},
        {"0000 1000", 57}, {"0000 0111", 30}, {"0000 0110", 46}, {"0000 0101", 54},
        {"0000 0100", 58}, {"0000 0011 1", 31}, {"0000 0011 0", 47}, {"0000 0010 1", 55},
        {"0000 0010 0", 59}, {"0000 0001 1", 27}, {"0000 0001 0", 39}, {"0000 0000 1", 0},
    });
    return codes;
}

std::span<const MpegVlcCode> MotionCodes()
{
    // Magnitude codes of Table B-10; the sign bit follows (0 positive).
    static const std::vector<MpegVlcCode> codes = [] {
        // Listed without sign, so each magnitude needs typing only once. The longest has 10 bits,
        // hence 11 with its sign.
        const std::vector<MpegVlcCode> magnitudes = Parse({
            {"01", 1}, {"001", 2}, {"0001", 3}, {"0000 11", 4}, {"0000 101", 5}, {"0000 100", 6},
            {"0000 011", 7}, {"0000 0101 1", 8}, {"0000 0101 0", 9}, {"0000 0100 1", 10},
            {"0000 0100 01", 11}, {"0000 0100 00", 12}, {"0000 0011 11", 13}, {"0000 0011 10", 14},
            {"0000 0011 01", 15}, {"0000 0011 00", 16},
        });
        // Zero is the single bit 1 and takes no sign bit, so it is added by hand rather than
        // through the loop.
        std::vector<MpegVlcCode> all = {{1, 1, 0}};
        // Each magnitude yields two codes one bit longer: "01" becomes "010" for +1 and "011" for
        // -1. With zero this makes 33 codes, one for each value from -16 to 16.
        for (const MpegVlcCode& m : magnitudes) {
            all.push_back({m.bits << 1, uint8_t(m.length + 1), m.value});
            all.push_back({(m.bits << 1) | 1, uint8_t(m.length + 1), int16_t(-m.value)});
        }
        return all;
    }();
    return codes;
}

// Unlike the motion codes, the sign is already part of the text here: "10" is +1 and "11" is -1.
std::span<const MpegVlcCode> DmvectorCodes()
{
    static const std::vector<MpegVlcCode> codes = Parse({{"0", 0}, {"10", 1}, {"11", -1}});
    return codes;
}

// The value is the number of bits of the DC difference that follows, 0 to 11. The luma and chroma
// codes differ for the same size: size 0 is "100" for luma and "00" for chroma. Both lists are
// built on the first call, whichever one is asked for.
std::span<const MpegVlcCode> DcSizeCodes(bool chroma)
{
    static const std::vector<MpegVlcCode> luma = Parse({
        {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"1111 0", 6},
        {"1111 10", 7}, {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11},
    });
    static const std::vector<MpegVlcCode> chromaCodes = Parse({
        {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"1111 0", 5}, {"1111 10", 6},
        {"1111 110", 7}, {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10},
        {"1111 1111 11", 11},
    });
    return chroma ? std::span<const MpegVlcCode>(chromaCodes) : std::span<const MpegVlcCode>(luma);
}

// Table 0 selects B-14, and any other number selects B-15. End of block and escape are in neither
// list, so a decoder has to test for them separately, as CoefficientTable does. The two lists
// reuse bits for different pairs: "0001 10" is run 1, level 2 in B-14 but run 4, level 1 in B-15,
// so the choice of table must match the picture and block type.
std::span<const MpegCoefficientCode> CoefficientCodes(int table)
{
    // Run 0, level 1 appears only as "11". The one-bit form that B-14 uses for the first
    // coefficient of a block is not listed, so code that reads first coefficients must handle it
    // itself.
    static const std::vector<MpegCoefficientCode> b14 = WithSharedLongCodes(ParseCoefficients({
        {"11", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"0010 1", 0, 3},
        {"0011 1", 3, 1}, {"0011 0", 4, 1}, {"0001 10", 1, 2}, {"0001 11", 5, 1}, {"0001 01", 6, 1},
        {"0001 00", 7, 1}, {"0000 110", 0, 4}, {"0000 100", 2, 2}, {"0000 111", 8, 1},
        {"0000 101", 9, 1}, {"0010 0110", 0, 5}, {"0010 0001", 0, 6}, {"0010 0101", 1, 3},
        {"0010 0100", 3, 2}, {"0010 0111", 10, 1}, {"0010 0011", 11, 1}, {"0010 0010", 12, 1},
        {"0010 0000", 13, 1}, {"0000 0010 10", 0, 7}, {"0000 0011 00", 1, 4}, {"0000 0010 11", 2, 3},
        {"0000 0011 11", 4, 2}, {"0000 0010 01", 5, 2}, {"0000 0011 10", 14, 1},
        {"0000 0011 01", 15, 1}, {"0000 0010 00", 16, 1}, {"0000 0001 1101", 0, 8},
        {"0000 0001 1000", 0, 9}, {"0000 0001 0011", 0, 10}, {"0000 0001 0000", 0, 11},
        {"0000 0001 1011", 1, 5}, {"0000 0001 0100", 2, 4}, {"0000 0000 1101 0", 0, 12},
        {"0000 0000 1100 1", 0, 13}, {"0000 0000 1100 0", 0, 14}, {"0000 0000 1011 1", 0, 15},
    }));
    // "10" is a coefficient here, whereas B-14 leaves those bits free for its end-of-block code.
    static const std::vector<MpegCoefficientCode> b15 = WithSharedLongCodes(ParseCoefficients({
        {"10", 0, 1}, {"010", 1, 1}, {"110", 0, 2}, {"0010 1", 2, 1}, {"0111", 0, 3},
        {"0011 1", 3, 1}, {"0001 10", 4, 1}, {"0011 0", 1, 2}, {"0001 11", 5, 1}, {"0000 110", 6, 1},
        {"0000 100", 7, 1}, {"1110 0", 0, 4}, {"0000 111", 2, 2}, {"0000 101", 8, 1},
        {"1111 000", 9, 1}, {"1110 1", 0, 5}, {"0001 01", 0, 6}, {"1111 001", 1, 3},
        {"0010 0110", 3, 2}, {"1111 010", 10, 1}, {"0010 0001", 11, 1}, {"0010 0101", 12, 1},
        {"0010 0100", 13, 1}, {"0001 00", 0, 7}, {"0010 0111", 1, 4}, {"1111 1100", 2, 3},
        {"1111 1101", 4, 2}, {"0000 0010 0", 5, 2}, {"0000 0010 1", 14, 1}, {"0000 0011 1", 15, 1},
        {"0000 0011 01", 16, 1}, {"1111 011", 0, 8}, {"1111 100", 0, 9}, {"0010 0011", 0, 10},
        {"0010 0010", 0, 11}, {"0010 0000", 1, 5}, {"0000 0011 00", 2, 4}, {"1111 1010", 0, 12},
        {"1111 1011", 0, 13}, {"1111 1110", 0, 14}, {"1111 1111", 0, 15},
    }));
    return table == 0 ? std::span<const MpegCoefficientCode>(b14) : std::span<const MpegCoefficientCode>(b15);
}

// The spans have a fixed extent of 64 and point at constants with static storage, so they can be
// kept and indexed by any scan position from 0 to 63.
std::span<const uint8_t, 64> ZigzagScan() { return kZigzag; }
std::span<const uint8_t, 64> AlternateScan() { return kAlternate; }
std::span<const uint8_t, 64> DefaultIntraMatrix() { return kDefaultIntra; }

// A zero qScaleType gives the linear scale, twice the code; any other value gives the non-linear
// one. Code 31 yields 62 or 112.
int QuantiserScale(int qScaleType, int quantiserScaleCode)
{
    // Code 0 is forbidden in the stream and codes above 31 do not fit its five bits. Returning 0
    // for them also keeps the array index within kNonLinearScale.
    if (quantiserScaleCode <= 0 || quantiserScaleCode > 31)
        return 0;
    return qScaleType ? kNonLinearScale[size_t(quantiserScaleCode)] : 2 * quantiserScaleCode;
}

}  // namespace MpegVideoStandardTables
