/*
 * Computes the dequantisation factors for each list, component and remainder m as scaling weight
 * times norm adjustment. Build first puts the weights from zigzag into raster order, then
 * multiplies each by the factor that NormAdjust4x4 or NormAdjust8x8 picks for its position.
 */
#include "tests/support/decoderkernels/h264host/CH2HostLevelScaleTables.h"

#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

namespace {

// One row per m, which must be 0 to 5; the columns are the position classes chosen in
// NormAdjust4x4.
const int kNormAdjust4x4[6][3] = {{10, 16, 13}, {11, 18, 14}, {13, 20, 16},
                                  {14, 23, 18}, {16, 25, 20}, {18, 29, 23}};
const int kNormAdjust8x8[6][6] = {{20, 18, 32, 19, 25, 24}, {22, 19, 35, 21, 28, 26}, {26, 23, 42, 24, 33, 31},
                                  {28, 25, 45, 26, 35, 33}, {32, 28, 51, 30, 40, 38}, {36, 32, 58, 34, 46, 43}};

}  // namespace

// For m = 0, position (1, 1) gives 16 and (1, 2) gives 13.
int CH2HostLevelScaleTables::NormAdjust4x4(int m, int row, int column)
{
    if ((row & 1) == 0 && (column & 1) == 0)
        return kNormAdjust4x4[m][0];
    if ((row & 1) == 1 && (column & 1) == 1)
        return kNormAdjust4x4[m][1];
    return kNormAdjust4x4[m][2];
}

int CH2HostLevelScaleTables::NormAdjust8x8(int m, int row, int column)
{
    if (row % 4 == 0 && column % 4 == 0)
        return kNormAdjust8x8[m][0];
    if (row % 2 == 1 && column % 2 == 1)
        return kNormAdjust8x8[m][1];
    if (row % 4 == 2 && column % 4 == 2)
        return kNormAdjust8x8[m][2];
    if ((row % 4 == 0 && column % 2 == 1) || (row % 2 == 1 && column % 4 == 0))
        return kNormAdjust8x8[m][3];
    if ((row % 4 == 0 && column % 4 == 2) || (row % 4 == 2 && column % 4 == 0))
        return kNormAdjust8x8[m][4];
    // What remains pairs an odd index with one that is 2 modulo 4: row 2, column 3 at m = 0 gives
    // 24.
    return kNormAdjust8x8[m][5];
}

void CH2HostLevelScaleTables::Build(const CH2HostScalingMatrices::Active& lists, H2LevelScale4x4& scale4x4,
                                    H2LevelScale8x8& scale8x8)
{
    for (int list = 0; list < 2; ++list) {
        for (int component = 0; component < 3; ++component) {
            uint8_t weight4[16];
            uint8_t weight8[64];
            // The scan must reach all 16 positions, since weight4 starts uninitialised. The 4x4
            // lists are grouped by list, then component: list 1, component 2 is entry 5.
            for (int k = 0; k < 16; ++k)
                weight4[CH2HostDecodeTables::kZigZag4x4[k]] = lists.list4x4[3 * list + component][k];
            // 8x8 lists: intra Y, inter Y, intra Cb, inter Cb, intra Cr, inter Cr.
            for (int k = 0; k < 64; ++k)
                weight8[CH2HostDecodeTables::kZigZag8x8[k]] = lists.list8x8[2 * component + list][k];
            for (int m = 0; m < 6; ++m) {
                // The 4x4 factors are stored transposed, unlike the 8x8 ones below: weight 16 at
                // row 1, column 2 with m = 0 puts 16 * 13 = 208 at index 9. The largest products,
                // 255 * 29 and 255 * 58 = 14790, fit int16_t.
                for (int row = 0; row < 4; ++row)
                    for (int column = 0; column < 4; ++column)
                        scale4x4.mScale[list][m][component][4 * column + row] =
                            int16_t(weight4[4 * row + column] * NormAdjust4x4(m, row, column));
                for (int row = 0; row < 8; ++row)
                    for (int column = 0; column < 8; ++column)
                        scale8x8.mScale[list][m][component][8 * row + column] =
                            int16_t(weight8[8 * row + column] * NormAdjust8x8(m, row, column));
            }
        }
    }
}
