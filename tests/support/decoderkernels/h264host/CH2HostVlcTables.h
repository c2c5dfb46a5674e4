#pragma once

#include <cstdint>
#include <vector>

// The CAVLC code tables of ITU-T H.264 (Tables 9-5, 9-7 to 9-10) as lists of
// code words: the source of the kernels' lookups and of the syntax writer.
class CH2HostVlcTables {
public:
    struct Code {
        uint32_t bits;  // the code word, right-aligned
        int length;
        int value;   // TotalCoeff, total_zeros or run_before
        int value2;  // TrailingOnes for coeff_token, else 0
    };

    // The coeff_token table class of nC: 0 for 0 <= nC < 2, 1 for 2 <= nC < 4,
    // 2 for 4 <= nC < 8, 3 for 8 <= nC, 4 for nC = -1 (chroma DC of 4:2:0).
    static int CoeffTokenClass(int nC);
    static std::vector<Code> CoeffToken(int tableClass);
    // total_zeros of 4x4 blocks, TotalCoeff 1..15.
    static std::vector<Code> TotalZeros4x4(int totalCoeff);
    // total_zeros of 2x2 chroma DC blocks, TotalCoeff 1..3.
    static std::vector<Code> TotalZerosChromaDc(int totalCoeff);
    // run_before for zerosLeft 1..6, and 7 for every zerosLeft above 6.
    static std::vector<Code> RunBefore(int zerosLeft);
};
