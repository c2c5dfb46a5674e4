/*
 * Generates one three-argument wrapper per table index and installs them all, with the index fixed
 * at compile time.
 */
#include "tests/support/decoderkernels/h264single/H2LowpassFunctionTables.h"

#include <utility>

namespace {

// N = 21 gives set 1, entry 5: X1Y1_Edge.
template <int N>
uint8_t* Luma(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    return kH2LowpassLuma[N / 16][N % 16](dst, block, stride, uint32_t(N));
}

template <int N>
uint8_t* Chroma(uint8_t* dst, const H2PredBlock* block, int32_t stride)
{
    return kH2LowpassChroma[N / 4][N % 4](dst, block, stride, uint32_t(N));
}

// Chroma entries from 8 up are null. Both branches are compiled for every N, so N & 7 keeps the
// unused instances within the table.
template <int... N>
void Fill(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32], std::integer_sequence<int, N...>)
{
    ((luma[N] = &Luma<N>), ...);
    ((N < 8 ? (chroma[N] = &Chroma<N & 7>) : (chroma[N] = nullptr)), ...);
}

}  // namespace

void H2InstallLowpassInterpolation(H2InterpFunction (&luma)[32], H2InterpFunction (&chroma)[32])
{
    Fill(luma, chroma, std::make_integer_sequence<int, 32>());
}
