/*
 * Prepares a matrix for the row functions, folding whatever doesn't depend on the pixels into one
 * constant per output slot, and picks the row set for the processor's level.
 */
#include "portable-core/imageconversion/kernels/MatrixRows.h"

#include "portable-core/imageconversion/kernels/QVKernelLevel.h"

namespace {

int32_t MulHigh(int32_t a, int32_t c) { return (a * c) >> 16; }

}  // namespace

QVRowMatrix MakeRowMatrix(const int16_t* matrix, int constantSlot, int inputShift, int outputShift, int fixedSlot,
                          uint8_t fixedByte)
{
    QVRowMatrix rows;
    rows.mInputShift = inputShift;
    rows.mOutputShift = outputShift;
    rows.mConstantSlot = constantSlot;
    for (int q = 0; q < 4; ++q) {
        for (int p = 0; p < 4; ++p)
            rows.mM[p][q] = p == constantSlot ? 0 : matrix[4 * p + q];
        // The constant slot counts as byte 255: with inputShift 7 and a coefficient of 8192, 32640
        // * 8192 >> 16 gives 4080.
        rows.mK[q] = static_cast<int16_t>(MulHigh(255 << inputShift, matrix[4 * constantSlot + q]));
    }
    // Must follow the loop above, since it overwrites that column's products and constant.
    if (fixedSlot >= 0 && fixedSlot < 4) {
        for (int p = 0; p < 4; ++p)
            rows.mM[p][fixedSlot] = 0;
        // 2 x K >> shift gives the byte back exactly.
        rows.mK[fixedSlot] = static_cast<int16_t>(fixedByte << (outputShift - 1));
        rows.mFixedSlot = fixedSlot;
        rows.mFixedByte = fixedByte;
    }
    return rows;
}

const QVMatrixRowSet& SelectMatrixRows(uint32_t featureFlags)
{
    // Indexed by kernel level, so the order must match GetKernelLevel's numbering.
    static constexpr const QVMatrixRowSet* kByLevel[] = {&kMatrixRowsReference, &kMatrixRowsSSE2, &kMatrixRowsSSSE3,
                                                         &kMatrixRowsAVX2};
    return *kByLevel[GetKernelLevel(featureFlags)];
}
