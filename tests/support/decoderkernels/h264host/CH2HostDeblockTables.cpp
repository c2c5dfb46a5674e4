/*
 * Fills one H2DeblockTables record from compact arrays that leave out the leading zeros and the
 * range where QPC equals qPI. Build zero-initialises the record and copies each array in at its
 * offset. Tables keeps the result in a function-local static, so it is built on the first call and
 * shared by reference afterwards.
 */
#include "tests/support/decoderkernels/h264host/CH2HostDeblockTables.h"

#include <algorithm>

namespace {

// Indexes 0 to 15 are all 0 in both.
constexpr uint8_t kAlphaFrom16[36] = {4,  4,  5,  6,  7,  8,  9,   10,  12,  13,  15,  17,  20,  22,  25,  28,  32,  36,
                                      40, 45, 50, 56, 63, 71, 80, 90, 101, 113, 127, 144, 162, 182, 203, 226, 255, 255};
constexpr uint8_t kBetaFrom16[36] = {2, 2,  2,  3,  3,  3,  3,  4,  4,  4,  6,  6,  7,  7,  8,  8,  9,  9,
                                     10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18};
// Indexes 0 to 16 are all 0 for every bS.
constexpr uint8_t kTc0From17[3][35] = {
    {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 6, 7, 8, 9, 10, 11, 13},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 5, 5, 6, 7, 8, 8, 10, 11, 12, 13, 15, 17},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 23, 25},
};
// QPC for qPI 30 to 51; below 30 QPC is qPI.
constexpr uint8_t kChromaQpFrom30[22] = {29, 30, 31, 32, 32, 33, 34, 34, 35, 35, 36,
                                         36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 39};

H2DeblockTables Build()
{
    H2DeblockTables t = {};
    for (int i = 0; i < 76; ++i) {
        // Index i stands for qPI i - 12, and values outside 0 to 51 are clamped: i = 50 gives qPI
        // 38 and QPC 35, i = 75 gives qPI 51 and QPC 39.
        const int qpi = std::clamp(i - 12, 0, 51);
        t.chromaQpTable[i] = uint8_t(qpi < 30 ? qpi : kChromaQpFrom30[qpi - 30]);
    }
    for (int i = 16; i < 52; ++i) {
        t.alphaTable[i] = kAlphaFrom16[i - 16];
        t.betaTable[i] = kBetaFrom16[i - 16];
    }
    // Row 0 holds bS 1 and row 2 holds bS 3; bS 4 uses the strong filter, which takes no t'C0.
    for (int bs = 0; bs < 3; ++bs)
        for (int i = 17; i < 52; ++i)
            t.tc0Table[bs][i] = kTc0From17[bs][i - 17];
    return t;
}

}  // namespace

const H2DeblockTables& CH2HostDeblockTables::Tables()
{
    static const H2DeblockTables tables = Build();
    return tables;
}
