/*
 * Holds the CAVLC code words as pairs of parallel arrays, one for code lengths and one for
 * right-aligned bits, and unfolds a chosen table into a list of codes with the values they stand
 * for. The array position encodes the value, so the functions turn indexes back into TotalCoeff,
 * TrailingOnes, total_zeros or run_before. Rows are shorter than their arrays in places; each
 * function bounds its loop or skips entries so that the zero filler never comes out as a code. An
 * argument outside a table's range throws std::out_of_range.
 */
#include "tests/support/decoderkernels/h264host/CH2HostVlcTables.h"

#include <algorithm>
#include <stdexcept>

namespace {

// coeff_token by [class][4 x TotalCoeff + TrailingOnes]: code length and
// code word (0 length: no such code).
const uint8_t kCoeffTokenLength[4][68] = {
    {1,  0,  0,  0,  6,  2,  0,  0,  8,  6,  3,  0,  9,  8,  7,  5,  10, 9,  8,  6,  11, 10, 9,
     7,  13, 11, 10, 8,  13, 13, 11, 9,  13, 13, 13, 10, 14, 14, 13, 11, 14, 14, 14, 13, 15, 15,
     14, 14, 15, 15, 15, 14, 16, 15, 15, 15, 16, 16, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16},
    {2,  0,  0,  0,  6,  2,  0,  0,  6,  5,  3,  0,  7,  6,  6,  4,  8,  6,  6,  4,  8,  7,  7,
     5,  9,  8,  8,  6,  11, 9,  9,  6,  11, 11, 11, 7,  12, 11, 11, 9,  12, 12, 12, 11, 12, 12,
     12, 11, 13, 13, 13, 12, 13, 13, 13, 13, 13, 14, 13, 13, 14, 14, 14, 13, 14, 14, 14, 14},
    {4, 0, 0, 0, 6, 4, 0, 0, 6, 5, 4, 0, 6, 5, 5, 4, 7,  5,  5,  4,  7,  5,  5,
     4, 7, 6, 6, 4, 7, 6, 6, 4, 8, 7, 7, 5, 8, 8, 7, 6, 9,  8,  8,  7,  9,  9,
     8, 8, 9, 9, 9, 8, 10, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10},
    {6, 0, 0, 0, 6, 6, 0, 0, 6, 6, 6, 0, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
     6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
};
// Same positions as the lengths, and the two must be changed together. A 0 here does not mean a
// missing code: in the last class, TotalCoeff 1 with no trailing ones is six zero bits. Only the
// length tells.
const uint8_t kCoeffTokenBits[4][68] = {
    {1,  0, 0,  0, 5,  1,  0, 0, 7,  4,  1,  0,  7,  6,  5, 3, 7,  6,  5, 3,  7,  6,  5,
     4,  15, 6, 5,  4, 11, 14, 5, 4, 8,  10, 13, 4,  15, 14, 9, 4, 11, 10, 13, 12, 15, 14,
     9,  12, 11, 10, 13, 8, 15, 1, 9, 12, 11, 14, 13, 8,  7, 10, 9,  12, 4, 6,  5,  8},
    {3,  0,  0,  0,  11, 2,  0,  0,  7,  7, 3,  0,  7,  10, 9,  5,  7, 6,  5,  4,  4,  6, 5,
     6,  7,  6,  5,  8,  15, 6,  5,  4,  11, 14, 13, 4,  15, 10, 9, 4, 11, 14, 13, 12, 8, 10,
     9,  8,  15, 14, 13, 12, 11, 10, 9, 12, 7,  11, 6,  8,  9, 8,  10, 1,  7,  6,  5,  4},
    {15, 0,  0, 0,  15, 14, 0,  0,  11, 15, 13, 0,  8,  12, 14, 12, 15, 10, 11, 11, 11, 8, 9,
     10, 9,  14, 13, 9, 8, 10, 9, 8, 15, 14, 13, 13, 11, 14, 10, 12, 15, 10, 13, 12, 11, 14,
     9,  12, 8,  10, 13, 8,  13, 7, 9, 12, 9,  12, 11, 10, 5,  8,  7,  6,  1,  4,  3,  2},
    {3,  0,  0,  0,  0,  1,  0,  0,  4,  5,  6,  0,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
     19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
     42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
};
// Chroma DC (nC = -1) by [4 x TotalCoeff + TrailingOnes], TotalCoeff 0..4.
const uint8_t kChromaDcTokenLength[20] = {2, 0, 0, 0, 6, 1, 0, 0, 6, 6, 3, 0, 6, 7, 7, 6, 6, 8, 8, 7};
// The final 0 is a real code too, seven zero bits for TotalCoeff 4 with three trailing ones.
const uint8_t kChromaDcTokenBits[20] = {1, 0, 0, 0, 7, 1, 0, 0, 4, 6, 1, 0, 3, 3, 2, 5, 2, 3, 2, 0};

// total_zeros of 4x4 blocks by [TotalCoeff - 1][total_zeros].
const uint8_t kTotalZerosLength[15][16] = {
    {1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 9}, {3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 6, 6},
    {4, 3, 3, 3, 4, 4, 3, 3, 4, 5, 5, 6, 5, 6},       {5, 3, 4, 4, 3, 3, 3, 4, 3, 4, 5, 5, 5},
    {4, 4, 4, 3, 3, 3, 3, 3, 4, 5, 4, 5},             {6, 5, 3, 3, 3, 3, 3, 3, 4, 3, 6},
    {6, 5, 3, 3, 3, 2, 3, 4, 3, 6},                   {6, 4, 5, 3, 2, 2, 3, 3, 6},
    {6, 6, 4, 2, 2, 3, 2, 5},                         {5, 5, 3, 2, 2, 2, 4},
    {4, 4, 3, 3, 1, 3},                               {4, 4, 2, 1, 3},
    {3, 3, 1, 2},                                     {2, 2, 1},
    {1, 1},
};
// Row TotalCoeff - 1 has 17 - TotalCoeff entries, 16 in the first and 2 in the last; the language
// fills the rest with zeros, which are not codes.
const uint8_t kTotalZerosBits[15][16] = {
    {1, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 1}, {7, 6, 5, 4, 3, 5, 4, 3, 2, 3, 2, 3, 2, 1, 0},
    {5, 7, 6, 5, 4, 3, 4, 3, 2, 3, 2, 1, 1, 0},       {3, 7, 5, 4, 6, 5, 4, 3, 3, 2, 2, 1, 0},
    {5, 4, 3, 7, 6, 5, 4, 3, 2, 1, 1, 0},             {1, 1, 7, 6, 5, 4, 3, 2, 1, 1, 0},
    {1, 1, 5, 4, 3, 3, 2, 1, 1, 0},                   {1, 1, 1, 3, 3, 2, 2, 1, 0},
    {1, 0, 1, 3, 2, 1, 1, 1},                         {1, 0, 1, 3, 2, 1, 1},
    {0, 1, 1, 2, 1, 3},                               {0, 1, 1, 1, 1},
    {0, 1, 1, 1},                                     {0, 1, 1},
    {0, 1},
};
// total_zeros of 2x2 chroma DC blocks by [TotalCoeff - 1][total_zeros].
const uint8_t kChromaDcZerosLength[3][4] = {{1, 2, 3, 3}, {1, 2, 2}, {1, 1}};
// Rows of 4, 3 and 2 entries, as a 2x2 block has 4 - TotalCoeff zeros at most.
const uint8_t kChromaDcZerosBits[3][4] = {{1, 1, 1, 0}, {1, 1, 0}, {1, 0}};

// run_before by [min(zerosLeft, 7) - 1][run_before].
const uint8_t kRunBeforeLength[7][15] = {
    {1, 1}, {1, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 3, 3}, {2, 2, 3, 3, 3, 3}, {2, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9, 10, 11},
};
// The first six rows have one entry more than their zerosLeft; the seventh serves all larger
// values and has 15. From run 7 on, its codes are a lone 1 behind a growing number of zeros: 0001
// for 7, 00001 for 8.
const uint8_t kRunBeforeBits[7][15] = {
    {1, 0}, {1, 1, 0}, {3, 2, 1, 0}, {3, 2, 1, 1, 0}, {3, 2, 3, 2, 1, 0}, {3, 0, 1, 3, 2, 5, 4},
    {7, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

}  // namespace

// The upper limits are exclusive: nC 1 gives class 0, 2 and 3 give 1, 4 gives 2 and 8 gives 3. Any
// negative nC, not only -1, gives the chroma DC class.
int CH2HostVlcTables::CoeffTokenClass(int nC)
{
    if (nC < 0)
        return 4;
    return nC < 2 ? 0 : nC < 4 ? 1 : nC < 8 ? 2 : 3;
}

// Lists the codes by rising TotalCoeff, then TrailingOnes. Classes 0 to 3 have 17 x 4 positions
// and yield 62 codes each; class 4 has 5 x 4 positions and yields 14.
std::vector<CH2HostVlcTables::Code> CH2HostVlcTables::CoeffToken(int tableClass)
{
    if (tableClass < 0 || tableClass > 4)
        throw std::out_of_range("coeff_token classes are 0 to 4");
    std::vector<Code> codes;
    const int entries = tableClass == 4 ? 20 : 68;
    for (int i = 0; i < entries; ++i) {
        const int length = tableClass == 4 ? kChromaDcTokenLength[i] : kCoeffTokenLength[tableClass][i];
        // No such pair, because TrailingOnes would exceed TotalCoeff: position 6 would be one
        // coefficient with two trailing ones.
        if (length == 0)
            continue;
        const int bits = tableClass == 4 ? kChromaDcTokenBits[i] : kCoeffTokenBits[tableClass][i];
        // Undoes the index: in class 0, i = 5 has length 2 and bits 1, so the code 01 stands for
        // TotalCoeff 1 and TrailingOnes 1.
        codes.push_back(Code{uint32_t(bits), length, i / 4, i % 4});
    }
    return codes;
}

// A full block of 16 coefficients has no zeros to signal and therefore no table, which is why 16
// is refused along with 0.
std::vector<CH2HostVlcTables::Code> CH2HostVlcTables::TotalZeros4x4(int totalCoeff)
{
    if (totalCoeff < 1 || totalCoeff > 15)
        throw std::out_of_range("total_zeros tables are for TotalCoeff 1 to 15");
    std::vector<Code> codes;
    // At most 16 - totalCoeff positions are left for zeros: for 15 the list is the code 0 for no
    // zero and 1 for one.
    for (int zeros = 0; zeros <= 16 - totalCoeff; ++zeros)
        codes.push_back(Code{kTotalZerosBits[totalCoeff - 1][zeros], kTotalZerosLength[totalCoeff - 1][zeros], zeros, 0});
    return codes;
}

std::vector<CH2HostVlcTables::Code> CH2HostVlcTables::TotalZerosChromaDc(int totalCoeff)
{
    if (totalCoeff < 1 || totalCoeff > 3)
        throw std::out_of_range("chroma DC total_zeros tables are for TotalCoeff 1 to 3");
    std::vector<Code> codes;
    for (int zeros = 0; zeros <= 4 - totalCoeff; ++zeros)
        codes.push_back(
            Code{kChromaDcZerosBits[totalCoeff - 1][zeros], kChromaDcZerosLength[totalCoeff - 1][zeros], zeros, 0});
    return codes;
}

// With no zeros left nothing is coded, so 0 is refused.
std::vector<CH2HostVlcTables::Code> CH2HostVlcTables::RunBefore(int zerosLeft)
{
    if (zerosLeft < 1)
        throw std::out_of_range("run_before needs zerosLeft above 0");
    const int row = std::min(zerosLeft, 7) - 1;
    // Row 2 (zerosLeft 3) gives the runs 0 to 3. The shared last row gives 0 to 14 whatever
    // zerosLeft was, so for 7 the list also holds runs longer than 7, which a caller that writes
    // syntax must not choose.
    const int runs = row == 6 ? 15 : row + 2;
    std::vector<Code> codes;
    for (int run = 0; run < runs; ++run)
        codes.push_back(Code{kRunBeforeBits[row][run], kRunBeforeLength[row][run], run, 0});
    return codes;
}
