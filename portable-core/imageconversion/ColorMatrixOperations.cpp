/*
 * Builds the colour adjustment matrix and inverts 4x4 and 3x3 matrices by cofactors. The
 * adjustment is written for row vectors (r, g, b, 1): rows are input channels, columns are output
 * channels, and row 3 holds the constants added to the result. Both inversions work in the same
 * order: cofactors into a local array, then the determinant, then either all zeros or the scaled
 * cofactors to the output. A singular input is reported only by that zero matrix, so a caller that
 * cares has to look for it.
 */
#include "portable-core/imageconversion/ColorMatrixOperations.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// An absolute bound on the determinant, not scaled to the size of the entries: a 3x3 diagonal of
// 1e-4 has determinant 1e-12 and counts as singular although its rows are independent.
constexpr double kSingularDeterminant = 1e-10;

double ClampAdjustment(double value)
{
    // std::clamp would hand a NaN back, since both of its comparisons are false, and one NaN would
    // spread through the matrix.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, -1.0, 1.0);
}

}  // namespace

CColorSpec::Matrix MakeColorAdjustmentMatrix(double brightness, double contrast, double saturation)
{
    const double b = ClampAdjustment(brightness);
    const double c = ClampAdjustment(contrast);
    const double s = ClampAdjustment(saturation);
    // Equals (1 + 2s/3)(1 + c). With the two off-diagonal entries a column sums to 1 + c whatever
    // s is, so saturation leaves greys alone. For s = -1 and c = 0 all nine entries are 1/3 and
    // each output is the mean of the inputs.
    const double diagonal = ((s + 1) * 2.0 / 3.0 + 1.0 / 3.0) * (1 + c);
    const double offDiagonal = -(s / 3.0) * (1 + c);
    // The -c/2 makes contrast pivot on mid grey: 0.5 goes to 0.5 (1 + c) + b - c/2 = 0.5 + b.
    const double offset = b - c / 2;

    CColorSpec::Matrix matrix{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.At(row, column) = row == column ? diagonal : offDiagonal;
    matrix.At(3, 0) = offset;
    matrix.At(3, 1) = offset;
    matrix.At(3, 2) = offset;
    matrix.At(3, 3) = 1;
    return matrix;
}

void InvertMatrix4(CColorSpec::Matrix& out, const CColorSpec::Matrix& in)
{
    const double* a = in.m;
    // The results are collected here because out may be the same matrix as in; writing them
    // directly would overwrite entries that later cofactors still read.
    double inverse[16];
    inverse[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inverse[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inverse[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inverse[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inverse[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inverse[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inverse[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inverse[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inverse[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inverse[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inverse[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inverse[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inverse[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inverse[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inverse[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inverse[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along the first row. The cofactors are stored already transposed, so those of row
    // 0 stand in the first column, at 0, 4, 8 and 12.
    const double determinant = a[0] * inverse[0] + a[1] * inverse[4] + a[2] * inverse[8] + a[3] * inverse[12];
    // NaN entries count as singular too.
    if (!(std::fabs(determinant) >= kSingularDeterminant)) {
        std::fill(std::begin(out.m), std::end(out.m), 0.0);
        return;
    }
    for (int i = 0; i < 16; ++i)
        out.m[i] = inverse[i] / determinant;
}

// The 3x3 counterpart, with entry (row, column) at 3 * row + column. Matrix3x3::Inverse relies on
// its zero result for transforms that cannot be inverted.
void InvertMatrix3(double out[9], const double in[9])
{
    const double* a = in;
    double inverse[9];
    inverse[0] = a[4] * a[8] - a[5] * a[7];
    inverse[1] = a[2] * a[7] - a[1] * a[8];
    inverse[2] = a[1] * a[5] - a[2] * a[4];
    inverse[3] = a[5] * a[6] - a[3] * a[8];
    inverse[4] = a[0] * a[8] - a[2] * a[6];
    inverse[5] = a[2] * a[3] - a[0] * a[5];
    inverse[6] = a[3] * a[7] - a[4] * a[6];
    inverse[7] = a[1] * a[6] - a[0] * a[7];
    inverse[8] = a[0] * a[4] - a[1] * a[3];

    const double determinant = a[0] * inverse[0] + a[1] * inverse[3] + a[2] * inverse[6];
    // Written as a negated >= so that a NaN determinant, for which every comparison is false,
    // takes this branch instead of filling out with NaN.
    if (!(std::fabs(determinant) >= kSingularDeterminant)) {
        std::fill(out, out + 9, 0.0);
        return;
    }
    for (int i = 0; i < 9; ++i)
        out[i] = inverse[i] / determinant;
}
